// The scene script grammar, one function per rule:
//
//   program            := statement_list EOF
//   statement_list     := { statement }
//   statement          := if_statement | while_statement | for_statement | compound_statement
//                       | function_definition | "return" [expression] ";" | "exit" ";"
//                       | "print" "(" exprlist ")" ";" | "sleep" "(" expression ")" ";"
//                       | assign_expression ";" | expression ";"
//   compound_statement := "{" statement_list "}"
//   if_statement       := "if" "(" expression ")" statement optional_else_statement
//   optional_else_statement := [ "else" statement ]
//   while_statement    := "while" "(" expression ")" statement
//   for_statement      := "for" "(" [assign_expression] ";" [expression] ";" [assign_expression] ")" statement
//   function_definition := "function" identifier "(" identlist ")" compound_statement
//   assign_expression  := lvalue ("=" | "+=" | "-=" | "*=" | "/=" | "%=") expression | lvalue ("++" | "--")
//   lvalue             := identifier [ "[" expression "]" ]
//   expression         := equal_expression { ("&&" | "||") equal_expression }   (&& binds tighter)
//   equal_expression   := add_expression [ ("==" | "!=" | "<" | "<=" | ">" | ">=") add_expression ]
//   add_expression     := mul_expression { ("+" | "-") mul_expression }
//   mul_expression     := simple_expression { ("*" | "/" | "%") simple_expression }
//   simple_expression  := number | lvalue | identifier "(" exprlist ")" | "(" expression ")"
//                       | ("-" | "!") simple_expression | builtin "(" exprlist ")" | scene_statement
//   scene_statement    := class "." word "(" exprlist ")" | class "[" expression "]" "." word "(" exprlist ")"
//                       | "load" "(" string ")" | "new" class "(" exprlist ")"
//                       | "delete" (class "(" exprlist ")" | "all") | "status" identifier "(" exprlist ")"
//   exprlist           := [ nonempty_exprlist ]      nonempty_exprlist := expression { "," expression }
//   identlist          := [ nonempty_identlist ]     nonempty_identlist := identifier { "," identifier }
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/lexer.h"
#include "script/program.h"

// Parses and resolves a whole script. False with the first error (line and column set).
bool parseScript(const char* source, size_t size, const char* fileName, cProgram& program, cScriptError& error);

// Parses more statements after `base` (a console line after the script it talks to): the result
// starts with all of base's nodes, functions and globals at their old slots, may call base's
// functions and read its globals, and makes names it assigns at the top level new globals. Its
// body is the new statements only. Its new command sites carry `commandLine` as their line.
bool parseContinuation(const cProgram& base, const char* source, size_t size, const char* fileName,
                       int32_t commandLine, cProgram& program, cScriptError& error);

// "FILE:LINE:COLUMN: message"
std::string formatScriptError(const std::string& fileName, const cScriptError& error);
