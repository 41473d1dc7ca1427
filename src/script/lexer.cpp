/*
 * Splits script source into a vector of tokens ending with an end-of-file token that carries the
 * final position. A cursor tracks 1-based line and column while skipSpace drops blanks and
 * comments before each token. The first character picks the number, string, word or operator
 * scanner. Words become keywords by exact, case-sensitive table lookup, and operators are matched
 * longest first. The first error stops the scan and records its message with the token's starting
 * position.
 */
#include "script/lexer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

struct cKeyword {
  const char* word;
  TokenKind kind;
};

// Matching is exact and case-sensitive: "Print" lexes as a name. tokenName also uses this table to
// spell keywords in messages.
const cKeyword kKeywords[] = {
    {"if", T_IF},         {"else", T_ELSE},       {"print", T_PRINT},     {"while", T_WHILE},
    {"for", T_FOR},       {"function", T_FUNCTION}, {"return", T_RETURN}, {"exit", T_EXIT},
    {"sleep", T_SLEEP},   {"sin", T_SIN},         {"cos", T_COS},         {"tan", T_TAN},
    {"asin", T_ASIN},     {"acos", T_ACOS},       {"atan", T_ATAN},       {"sqrt", T_SQRT},
    {"random", T_RANDOM}, {"time", T_TIME},       {"array", T_ARRAY},     {"int", T_INT},
    {"object", T_OBJECT}, {"scene", T_SCENE},     {"load", T_LOAD},       {"delete", T_DELETE},
    {"skybox", T_SKYBOX}, {"radio", T_RADIO},     {"fluide", T_FLUIDE},   {"water", T_WATER},
    {"light", T_LIGHT},   {"flare", T_FLARE},     {"bloom", T_BLOOM},     {"blur", T_BLUR},
    {"keyfr", T_KEYFR},   {"new", T_NEW},         {"texgfx", T_TEXGFX},   {"particle", T_PARTICLE},
    {"deform", T_DEFORM}, {"status", T_STATUS},   {"shadow", T_SHADOW},   {"csg", T_CSG},
    {"glow", T_GLOW},
};

// Operators, longest first so that "+=" wins over "+".
struct cOperator {
  const char* text;
  TokenKind kind;
};

// Two-character operators come before their one-character prefixes, so "a+=1" lexes as name,
// T_ADDTO, number rather than '+' then '='.
const cOperator kOperators[] = {
    {"==", T_EQUAL}, {"!=", T_NEQUAL},   {">=", T_GTE},     {"<=", T_LTE},     {"&&", T_AND},
    {"||", T_OR},    {"++", T_INCREMENT}, {"--", T_DECREMENT}, {"+=", T_ADDTO}, {"-=", T_SUBFROM},
    {"/=", T_DIVBY}, {"*=", T_MULBY},    {"%=", T_REMFROM}, {"=", T_ASSIGN},   {";", T_ENDSTMT},
    {",", T_COMMA},  {"(", T_OPENPAR},   {")", T_CLOSEPAR}, {"[", T_OPENBRACK}, {"]", T_CLOSEBRACK},
    {"{", T_BEGINCS}, {"}", T_ENDCS},    {"!", T_NOT},      {"%", T_REMAINDER}, {".", T_DOT},
    {">", T_GT},     {"<", T_LT},        {"+", T_ADD},      {"-", T_SUB},      {"/", T_DIV},
    {"*", T_MUL},
};

// Longer strings are an error, while longer words are silently cut to this length but still
// consumed whole.
constexpr size_t kMaxTokenText = 4096;

struct cCursor {
  const char* at;
  const char* end;
  int line = 1;
  int column = 1;

  bool more() const { return at < end; }
  char peek(size_t ahead = 0) const { return at + ahead < end ? at[ahead] : '\0'; }
  // Callers must check more() first. Columns count bytes, not characters.
  void advance() {
    if (*at == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    ++at;
  }
};

bool fail(cScriptError& error, int line, int column, std::string message) {
  error.line = line;
  error.column = column;
  error.message = std::move(message);
  return false;
}

// Skips blanks and comments; false for a comment that never ends.
bool skipSpace(cCursor& c, cScriptError& error) {
  while (c.more()) {
    if (std::isspace(static_cast<unsigned char>(c.peek()))) {
      c.advance();
    } else if (c.peek() == '/' && c.peek(1) == '/') {
      while (c.more() && c.peek() != '\n') c.advance();
    } else if (c.peek() == '/' && c.peek(1) == '*') {
      const int line = c.line, column = c.column;
      c.advance();
      c.advance();
      while (c.more() && !(c.peek() == '*' && c.peek(1) == '/')) c.advance();
      if (!c.more()) return fail(error, line, column, "comment never ends");
      c.advance();
      c.advance();
    } else {
      break;
    }
  }
  return true;
}

bool lexNumber(cCursor& c, cToken& token, cScriptError& error) {
  std::string digits;
  // Digits and dots are taken greedily, so "1.2.3" reaches strtod, which stops at the second dot
  // and leaves it unread, making the number malformed.
  while (c.more() && (std::isdigit(static_cast<unsigned char>(c.peek())) || c.peek() == '.')) {
    digits += c.peek();
    c.advance();
  }
  // An exponent is taken only when a digit follows the e or its sign: "1e-3" is 0.001, while in
  // "2e" the e starts a separate name.
  if ((c.peek() == 'e' || c.peek() == 'E') &&
      (std::isdigit(static_cast<unsigned char>(c.peek(1))) ||
       ((c.peek(1) == '-' || c.peek(1) == '+') && std::isdigit(static_cast<unsigned char>(c.peek(2)))))) {
    digits += c.peek();
    c.advance();
    digits += c.peek();
    c.advance();
    while (c.more() && std::isdigit(static_cast<unsigned char>(c.peek()))) {
      digits += c.peek();
      c.advance();
    }
  }
  if (digits.size() > 64) return fail(error, token.line, token.column, "number too long");
  char* end = nullptr;
  token.number = std::strtod(digits.c_str(), &end);
  if (*end != '\0') return fail(error, token.line, token.column, "malformed number '" + digits + "'");
  token.kind = T_NUM;
  return true;
}

bool lexString(cCursor& c, cToken& token, cScriptError& error) {
  c.advance();  // opening quote
  // There are no escapes, and a newline before the closing quote is an error. The token text
  // excludes the quotes.
  while (c.more() && c.peek() != '"' && c.peek() != '\n') {
    if (token.text.size() >= kMaxTokenText) return fail(error, token.line, token.column, "string too long");
    token.text += c.peek();
    c.advance();
  }
  if (c.peek() != '"') return fail(error, token.line, token.column, "string never ends");
  c.advance();
  token.kind = T_COMMAS;
  return true;
}

void lexWord(cCursor& c, cToken& token) {
  while (c.more() && (std::isalnum(static_cast<unsigned char>(c.peek())) || c.peek() == '_')) {
    if (token.text.size() < kMaxTokenText) token.text += c.peek();
    c.advance();
  }
  token.kind = T_ID;
  // The whole table is scanned, so a word equal to a keyword gets that keyword's kind.
  for (const cKeyword& keyword : kKeywords) {
    if (token.text == keyword.word) token.kind = keyword.kind;
  }
}

bool lexOperator(cCursor& c, cToken& token, cScriptError& error) {
  for (const cOperator& op : kOperators) {
    size_t length = std::strlen(op.text);
    if (size_t(c.end - c.at) >= length && std::memcmp(c.at, op.text, length) == 0) {
      for (size_t i = 0; i < length; ++i) c.advance();
      token.kind = op.kind;
      token.text = op.text;
      return true;
    }
  }
  const unsigned char ch = static_cast<unsigned char>(c.peek());
  // A character that cannot be shown is named by its byte value in the error message.
  std::string shown = std::isprint(ch) ? std::string(1, char(ch)) : "byte " + std::to_string(ch);
  return fail(error, token.line, token.column, "unexpected character '" + shown + "'");
}

}  // namespace

bool lexScript(const char* source, size_t size, std::vector<cToken>& tokens, cScriptError& error) {
  tokens.clear();
  cCursor c{source, source + size};
  for (;;) {
    if (!skipSpace(c, error)) return false;
    cToken token;
    token.line = c.line;
    token.column = c.column;
    if (!c.more()) {
      tokens.push_back(token);
      return true;
    }
    const unsigned char ch = static_cast<unsigned char>(c.peek());
    bool ok = true;
    // ".5" starts a number, but a dot not followed by a digit is the T_DOT operator.
    if (std::isdigit(ch) || (ch == '.' && std::isdigit(static_cast<unsigned char>(c.peek(1))))) {
      ok = lexNumber(c, token, error);
    } else if (ch == '"') {
      ok = lexString(c, token, error);
    } else if (std::isalpha(ch) || ch == '_') {
      lexWord(c, token);
    } else {
      ok = lexOperator(c, token, error);
    }
    // On failure, the tokens lexed so far stay in the vector and error holds the cause.
    if (!ok) return false;
    tokens.push_back(std::move(token));
  }
}

// Spellings for messages: fixed names for punctuation and literal kinds, then keyword or operator
// text, and "token" for anything else.
const char* tokenName(TokenKind kind) {
  switch (kind) {
    case T_EOF: return "end of file";
    case T_NUM: return "number";
    case T_ID: return "name";
    case T_COMMAS: return "string";
    case T_ENDSTMT: return "';'";
    case T_OPENPAR: return "'('";
    case T_CLOSEPAR: return "')'";
    case T_OPENBRACK: return "'['";
    case T_CLOSEBRACK: return "']'";
    case T_BEGINCS: return "'{'";
    case T_ENDCS: return "'}'";
    case T_COMMA: return "','";
    case T_DOT: return "'.'";
    case T_ASSIGN: return "'='";
    default: break;
  }
  for (const cKeyword& keyword : kKeywords) {
    if (keyword.kind == kind) return keyword.word;
  }
  for (const cOperator& op : kOperators) {
    if (op.kind == kind) return op.text;
  }
  return "token";
}
