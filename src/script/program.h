// A parsed scene script: a flat array of nodes with index links, the functions, the command
// sites (class word, command word and whether a target comes first) and the variable slots.
// Names are resolved to slots before a script runs, so running it never looks a name up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command_queue.h"
#include "script/lexer.h"

enum class NodeKind : uint8_t {
  // expressions
  Number, String, Name, Global, Local, Element, Negate, Not,
  Add, Sub, Mul, Div, Rem, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, And, Or,
  Call, Math, ArrayNew, Time, Random, Command,
  // statements
  Assign, Block, If, While, For, Print, Sleep, Exit, Return, Evaluate,
};

enum class MathFunction : uint8_t { Sin, Cos, Tan, Asin, Acos, Atan, Sqrt, Int };

// Assignment operators; Increment and Decrement take no value.
enum class AssignOp : uint8_t { Set, Add, Sub, Mul, Div, Rem, Increment, Decrement };

struct cNode {
  NodeKind kind = NodeKind::Number;
  uint8_t op = 0;            // AssignOp, MathFunction, or 1 on a Command whose value is used
  int32_t line = 0;
  int32_t column = 0;
  double number = 0.0;       // Number
  int32_t slot = -1;         // variable slot, function, string, name or command site index
  int32_t a = -1;            // children by node index; -1 = none
  int32_t b = -1;
  int32_t c = -1;
  int32_t d = -1;
  int32_t first = 0;         // list children: program.lists[first .. first + count)
  int32_t count = 0;
  int16_t owner = -1;        // function the node belongs to; -1 = top level
};

struct cFunction {
  std::string name;
  int32_t parameterCount = 0;
  int32_t localCount = 0;    // parameters first, then the function's own variables
  int32_t body = -1;
  int32_t line = 0;
};

struct cCommandSite {
  uint8_t kind = 0;          // dispatcher kind
  bool targeted = false;     // first value is the target position, the rest are arguments
  bool argumentsOnly = false;  // every value goes to A1..A4; the index is left 0
  char name[kCommandNameBytes] = {};  // terminated
  int32_t line = 0;          // where the command stands in the script
};

struct cProgram {
  std::string fileName;
  std::vector<cNode> nodes;
  std::vector<int32_t> lists;
  std::vector<std::string> strings;      // string literals
  std::vector<std::string> names;        // identifiers as written, for Name nodes
  std::vector<cFunction> functions;
  std::vector<cCommandSite> commands;
  std::vector<std::string> globals;      // slot -> name
  int32_t body = -1;                     // top-level block
  int32_t firstOwnNode = 0;              // a continued program: nodes before it are the base's
  std::vector<cScriptError> warnings;    // what parsing found doubtful (of the own nodes only)
};
