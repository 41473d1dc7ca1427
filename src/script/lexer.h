// The scene script's tokens. The lexer works on memory and never fails silently: an unknown
// character or an unterminated string or comment gives one error with its line and column.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum TokenKind {
  T_EOF,
  T_IF, T_ELSE, T_PRINT, T_WHILE, T_FOR, T_ASSIGN, T_EQUAL, T_ENDSTMT, T_COMMA, T_OPENPAR,
  T_CLOSEPAR, T_OPENBRACK, T_CLOSEBRACK, T_BEGINCS, T_ENDCS, T_FUNCTION, T_RETURN, T_EXIT,
  T_SLEEP, T_SIN, T_COS, T_TAN, T_ASIN, T_ACOS, T_ATAN, T_SQRT, T_RANDOM, T_TIME, T_ARRAY, T_INT,
  T_AND, T_OR, T_NOT, T_INCREMENT, T_DECREMENT, T_ADDTO, T_SUBFROM, T_DIVBY, T_MULBY, T_REMFROM,
  T_REMAINDER, T_DOT,
  T_COMMAS,  // a string in double quotes
  T_OBJECT, T_SCENE, T_LOAD, T_DELETE, T_SKYBOX, T_RADIO, T_FLUIDE, T_WATER, T_LIGHT, T_FLARE,
  T_BLOOM, T_BLUR, T_KEYFR, T_NEW, T_TEXGFX, T_PARTICLE, T_DEFORM, T_STATUS, T_SHADOW, T_CSG,
  T_GLOW, T_ID, T_NUM, T_GTE, T_LTE, T_GT, T_LT, T_NEQUAL, T_ADD, T_SUB, T_DIV, T_MUL,
};

struct cToken {
  TokenKind kind = T_EOF;
  int line = 1;
  int column = 1;
  double number = 0.0;  // T_NUM
  std::string text;     // T_ID, T_COMMAS and keywords as written
};

struct cScriptError {
  int line = 0;
  int column = 0;
  std::string message;
};

// Splits source into tokens ending with T_EOF. False with the first error.
bool lexScript(const char* source, size_t size, std::vector<cToken>& tokens, cScriptError& error);

const char* tokenName(TokenKind kind);
