// Recursive descent over the token array, then one resolution pass that gives every variable a
// slot: a name assigned at the top level is global; inside a function, parameters and names the
// function assigns (that are not global) are its locals; reading any other name is an error.
#include "script/parser.h"

#include <cstring>
#include <unordered_map>

#include "script/command_words.h"

namespace {

// Limit on the depth counter that cDepth raises in statement, expression and simple_expression;
// tooDeep fails once the count passes it, so a depth of 201 is the first rejected.
constexpr int kMaxNesting = 200;
// A pooled class's commands take the position plus up to four arguments, five values in all;
// argumentsOnly classes have no position and are held to four.
constexpr size_t kMaxCommandValues = 5;  // the target or first value, then A1..A4

// One row per class word that may start a scene command; kind is the number its command sites
// carry and that commandsOf maps back to a word for messages.
struct cClassWord {
  TokenKind token;
  uint8_t kind;
  const char* className;  // for new, delete and status
  bool pooled;            // addressed as word[position]
  bool argumentsOnly;     // its commands read A1..A4 only; otherwise the first value is the index
};

// Scene has kind 0, which new and delete reject; pooled rows need "word[i]." and pass the position
// as the first value; bloom, blur and glow take arguments only.
const cClassWord kClassWords[] = {
    {T_SCENE, 0, "", false, false},           {T_OBJECT, 1, "cObject", true, false},
    {T_TEXGFX, 2, "cTexgfx", true, false},    {T_WATER, 3, "cWater", true, false},
    {T_PARTICLE, 4, "cParticle", true, false}, {T_FLARE, 5, "cFlare", true, false},
    {T_LIGHT, 6, "cLight", true, false},      {T_SKYBOX, 7, "cSkybox", false, false},
    {T_KEYFR, 8, "cFramer", true, false},     {T_DEFORM, 9, "cDeform", true, false},
    {T_RADIO, 10, "cRad", false, false},      {T_BLOOM, 11, "cBloom", false, true},
    {T_BLUR, 12, "cBlur", false, true},       {T_SHADOW, 13, "cShadow", true, false},
    {T_CSG, 14, "cCSG", true, false},         {T_FLUIDE, 15, "cFluide", true, false},
    {T_GLOW, 16, "cGlow", false, true},
};

// These kinds lie above every kind in kClassWords, so commandsOf can tell load, delete, new and
// status sites apart from class commands.
constexpr uint8_t kLoadKind = 50;
constexpr uint8_t kDeleteKind = 51;
constexpr uint8_t kNewKind = 52;
constexpr uint8_t kStatusKind = 53;

// After the dot any word is a command word, keywords included: "keyfr[k].object(3)" names the
// key-framer's "object" command, not the object class.
bool isWordToken(const cToken& token) {
  // Keywords qualify by their written text: T_OBJECT with text "object" passes, while punctuation,
  // numbers, strings and T_EOF (empty text) do not.
  if (token.kind == T_ID) return true;
  if (token.kind == T_COMMAS || token.kind == T_NUM || token.text.empty()) return false;
  const char first = token.text[0];
  return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_';
}

// Linear search; a token that starts no class command gives nullptr, which simple_expression uses
// to decide whether a scene command follows.
const cClassWord* classWord(TokenKind token) {
  for (const cClassWord& word : kClassWords) {
    if (word.token == token) return &word;
  }
  return nullptr;
}

struct cMathBuiltin {
  TokenKind token;
  MathFunction function;
};

const cMathBuiltin kMathBuiltins[] = {
    {T_SIN, MathFunction::Sin},   {T_COS, MathFunction::Cos},   {T_TAN, MathFunction::Tan},
    {T_ASIN, MathFunction::Asin}, {T_ACOS, MathFunction::Acos}, {T_ATAN, MathFunction::Atan},
    {T_SQRT, MathFunction::Sqrt}, {T_INT, MathFunction::Int},
};

// Holds the parse position and appends nodes, lists, names, strings, functions and command sites
// straight into program; the first failure sets failed, and later calls stop adding work.
struct cParser {
  const std::vector<cToken>& tokens;
  cProgram& program;
  cScriptError& error;
  size_t at = 0;
  // Index of the function whose body is being parsed, or -1 at the top level; add stamps it on
  // every node so resolve can choose the scope.
  int16_t owner = -1;
  int depth = 0;
  bool failed = false;

  // Reads past the end return the last token, which lexScript makes T_EOF, so lookahead at the end
  // of input sees EOF instead of leaving the vector.
  const cToken& peek(size_t ahead = 0) const {
    size_t i = at + ahead;
    return tokens[i < tokens.size() ? i : tokens.size() - 1];
  }
  const cToken& next() {
    const cToken& token = peek();
    // Never moves off the last token, so repeated next calls at the end keep returning T_EOF.
    if (at + 1 < tokens.size()) ++at;
    return token;
  }
  bool accept(TokenKind kind) {
    if (peek().kind != kind) return false;
    next();
    return true;
  }
  // Only the first failure is recorded; it returns -1 so callers can hand it back as a node index
  // with "return fail(...)".
  int32_t fail(const cToken& at, const std::string& message) {
    if (!failed) {
      failed = true;
      error.line = at.line;
      error.column = at.column;
      error.message = message;
    }
    return -1;
  }
  bool expect(TokenKind kind) {
    if (accept(kind)) return true;
    fail(peek(), std::string("expected ") + tokenName(kind) + " but found " + describe(peek()));
    return false;
  }
  static std::string describe(const cToken& token) {
    if (token.kind == T_ID) return "'" + token.text + "'";
    if (token.kind == T_NUM) return "a number";
    return tokenName(token.kind);
  }

  // Returns the new node's index; children are always added before the parent that holds their
  // indices.
  int32_t add(cNode node, const cToken& at) {
    node.line = at.line;
    node.column = at.column;
    node.owner = owner;
    program.nodes.push_back(node);
    return int32_t(program.nodes.size() - 1);
  }
  // The children are copied as one run into program.lists, so a node's list is lists[first] to
  // lists[first + count - 1] even when the children had lists of their own.
  void setList(int32_t node, const std::vector<int32_t>& children) {
    program.nodes[size_t(node)].first = int32_t(program.lists.size());
    program.nodes[size_t(node)].count = int32_t(children.size());
    program.lists.insert(program.lists.end(), children.begin(), children.end());
  }

  // Counts the nesting of the recursive rules; the destructor undoes the increment on every return
  // path, early failures included.
  struct cDepth {
    cParser& p;
    explicit cDepth(cParser& parser) : p(parser) { ++p.depth; }
    ~cDepth() { --p.depth; }
  };
  bool tooDeep() {
    if (depth <= kMaxNesting) return false;
    fail(peek(), "nesting too deep");
    return true;
  }

  // ---- statements ----

  int32_t program_() {
    std::vector<int32_t> statements;
    if (!statement_list(statements)) return -1;
    // statement_list also stops at "}", so a stray closing brace at the top level ends up here as
    // "unexpected".
    if (peek().kind != T_EOF) return fail(peek(), "unexpected " + describe(peek()));
    // The root block takes the EOF token's position.
    int32_t block = add(cNode{NodeKind::Block}, peek());
    setList(block, statements);
    return block;
  }

  bool statement_list(std::vector<int32_t>& statements) {
    // Loops until failure, EOF or "}"; statements that yield -1 without failing (function
    // definitions and empty ";") are simply left out of the list.
    while (!failed && peek().kind != T_EOF && peek().kind != T_ENDCS) {
      int32_t s = statement();
      if (s >= 0) statements.push_back(s);
    }
    return !failed;
  }

  int32_t statement() {
    cDepth guard(*this);
    if (tooDeep()) return -1;
    const cToken& first = peek();
    switch (first.kind) {
      case T_IF: return if_statement();
      case T_WHILE: return while_statement();
      case T_FOR: return for_statement();
      case T_BEGINCS: return compound_statement();
      // A definition is stored in program.functions and adds nothing to the enclosing statement
      // list.
      case T_FUNCTION: function_definition(); return -1;
      case T_ENDSTMT: next(); return -1;  // an empty statement
      case T_RETURN: {
        next();
        if (owner < 0) return fail(first, "return outside a function");
        cNode node{NodeKind::Return};
        // Without a value, node.a keeps the cNode default.
        if (peek().kind != T_ENDSTMT) node.a = expression();
        return endStatement(add(node, first));
      }
      case T_EXIT: next(); return endStatement(add(cNode{NodeKind::Exit}, first));
      case T_PRINT: {
        next();
        std::vector<int32_t> values;
        if (!expect(T_OPENPAR) || !exprlist(values, true) || !expect(T_CLOSEPAR)) return -1;
        int32_t node = add(cNode{NodeKind::Print}, first);
        setList(node, values);
        return endStatement(node);
      }
      case T_SLEEP: {
        next();
        cNode node{NodeKind::Sleep};
        if (!expect(T_OPENPAR)) return -1;
        node.a = expression();
        if (!expect(T_CLOSEPAR)) return -1;
        return endStatement(add(node, first));
      }
      case T_ID:
        // An identifier not followed by "(" is taken as an assignment, so a bare "x;" is rejected
        // with "expected an assignment"; "f(x);" falls through to the expression path.
        if (peek(1).kind != T_OPENPAR) return endStatement(assign_expression());
        break;
      default: break;
    }
    // A value computed for its effect: commands do not wait for their results.
    cNode node{NodeKind::Evaluate};
    node.a = expression();
    // A command used as a statement is marked as discarded (op 0), overriding the op 1 that
    // command sets for values that are used.
    if (node.a >= 0 && program.nodes[size_t(node.a)].kind == NodeKind::Command) program.nodes[size_t(node.a)].op = 0;
    return endStatement(add(node, first));
  }

  int32_t endStatement(int32_t node) {
    // After an earlier failure no ";" is expected, so only the first error is reported.
    if (failed || !expect(T_ENDSTMT)) return -1;
    return node;
  }

  int32_t compound_statement() {
    const cToken& open = peek();
    if (!expect(T_BEGINCS)) return -1;
    std::vector<int32_t> statements;
    if (!statement_list(statements) || !expect(T_ENDCS)) return -1;
    int32_t block = add(cNode{NodeKind::Block}, open);
    setList(block, statements);
    return block;
  }

  int32_t condition() {
    if (!expect(T_OPENPAR)) return -1;
    int32_t value = expression();
    if (!expect(T_CLOSEPAR)) return -1;
    return value;
  }

  int32_t if_statement() {
    const cToken& first = next();
    cNode node{NodeKind::If};
    node.a = condition();
    node.b = statement();
    node.c = optional_else_statement();
    // As with every node, the if is added after its condition and branches, so its index is above
    // theirs.
    return failed ? -1 : add(node, first);
  }

  int32_t optional_else_statement() { return accept(T_ELSE) ? statement() : -1; }

  int32_t while_statement() {
    const cToken& first = next();
    cNode node{NodeKind::While};
    node.a = condition();
    node.b = statement();
    return failed ? -1 : add(node, first);
  }

  int32_t for_statement() {
    const cToken& first = next();
    cNode node{NodeKind::For};
    if (!expect(T_OPENPAR)) return -1;
    // Slots a, b and c hold the initializer, condition and step; each part is optional and keeps
    // its default when left out, and d holds the body.
    if (peek().kind != T_ENDSTMT) node.a = assign_expression();
    if (!expect(T_ENDSTMT)) return -1;
    if (peek().kind != T_ENDSTMT) node.b = expression();
    if (!expect(T_ENDSTMT)) return -1;
    if (peek().kind != T_CLOSEPAR) node.c = assign_expression();
    if (!expect(T_CLOSEPAR)) return -1;
    node.d = statement();
    return failed ? -1 : add(node, first);
  }

  void function_definition() {
    const cToken& first = next();
    // A top-level statement runs at depth 1, so depth above 1 means the definition sits inside a
    // block or another statement; owner catches definitions inside a function body.
    if (owner >= 0 || depth > 1) {
      fail(first, "functions are defined at the top level");
      return;
    }
    const cToken& name = peek();
    if (!expect(T_ID)) return;
    // In a continuation program.functions already holds base's functions, so a new definition may
    // not reuse their names either.
    for (const cFunction& f : program.functions) {
      if (f.name == name.text) {
        fail(name, "function '" + name.text + "' is defined twice");
        return;
      }
    }
    cFunction function;
    function.name = name.text;
    function.line = first.line;
    std::vector<std::string> parameters;
    // On a failure here the function is not pushed, which keeps program.functions and
    // parameterNames in step.
    if (!expect(T_OPENPAR) || !identlist(parameters) || !expect(T_CLOSEPAR)) return;
    function.parameterCount = int32_t(parameters.size());
    program.functions.push_back(function);
    parameterNames.push_back(parameters);
    // Set before the body is parsed so each body node is stamped with this function's index, then
    // cleared so later top-level nodes are stamped -1.
    owner = int16_t(program.functions.size() - 1);
    int32_t body = compound_statement();
    // The body may be -1 after a failure; the failure is reported regardless.
    program.functions[size_t(owner)].body = body;
    owner = -1;
  }

  bool identlist(std::vector<std::string>& names) {
    if (peek().kind != T_ID) return true;
    return nonempty_identlist(names);
  }

  bool nonempty_identlist(std::vector<std::string>& names) {
    do {
      const cToken& name = peek();
      if (!expect(T_ID)) return false;
      for (const std::string& existing : names) {
        // fail returns -1, so the comparison turns a repeated parameter into false.
        if (existing == name.text) return fail(name, "parameter '" + name.text + "' given twice") >= 0;
      }
      names.push_back(name.text);
    } while (accept(T_COMMA));
    return true;
  }

  // ---- assignments and expressions ----

  int32_t assign_expression() {
    const cToken& first = peek();
    int32_t target = lvalue();
    if (target < 0) return -1;
    cNode node{NodeKind::Assign};
    node.a = target;
    // The operator is consumed whatever it is; the switch below decides whether it is one.
    const cToken& op = next();
    switch (op.kind) {
      case T_ASSIGN: node.op = uint8_t(AssignOp::Set); break;
      case T_ADDTO: node.op = uint8_t(AssignOp::Add); break;
      case T_SUBFROM: node.op = uint8_t(AssignOp::Sub); break;
      case T_MULBY: node.op = uint8_t(AssignOp::Mul); break;
      case T_DIVBY: node.op = uint8_t(AssignOp::Div); break;
      case T_REMFROM: node.op = uint8_t(AssignOp::Rem); break;
      case T_INCREMENT: node.op = uint8_t(AssignOp::Increment); break;
      case T_DECREMENT: node.op = uint8_t(AssignOp::Decrement); break;
      // An identifier followed by "." was meant as a class word, so the error points at the
      // identifier, not the dot.
      case T_DOT: return fail(first, "unknown class word " + describe(first));
      default: return fail(op, "expected an assignment but found " + describe(op));
    }
    // Only operators before Increment in AssignOp read a right-hand side; "x++" and "x--" take
    // none.
    if (node.op < uint8_t(AssignOp::Increment)) node.b = expression();
    return failed ? -1 : add(node, first);
  }

  // Each occurrence pushes its own copy of the name; slot indexes program.names until resolve
  // replaces it with a local or global slot.
  int32_t identifier() {
    const cToken& name = peek();
    if (!expect(T_ID)) return -1;
    cNode node{NodeKind::Name};
    node.slot = int32_t(program.names.size());
    program.names.push_back(name.text);
    return add(node, name);
  }

  int32_t lvalue() {
    const cToken& first = peek();
    int32_t name = identifier();
    if (name < 0 || !accept(T_OPENBRACK)) return name;
    // "a[i]" becomes Element(Name a, index); the Element node takes the position of the name.
    cNode node{NodeKind::Element};
    node.a = name;
    node.b = expression();
    if (!expect(T_CLOSEBRACK)) return -1;
    return add(node, first);
  }

  int32_t expression() {
    cDepth guard(*this);
    if (tooDeep()) return -1;
    int32_t left = andChain();
    // Left-associative: "a || b || c" builds Or(Or(a, b), c); And is parsed below it, so it binds
    // tighter.
    while (!failed && peek().kind == T_OR) {
      const cToken& op = next();
      cNode node{NodeKind::Or};
      node.a = left;
      node.b = andChain();
      left = add(node, op);
    }
    return failed ? -1 : left;
  }

  int32_t andChain() {
    int32_t left = equal_expression();
    while (!failed && peek().kind == T_AND) {
      const cToken& op = next();
      cNode node{NodeKind::And};
      node.a = left;
      node.b = equal_expression();
      left = add(node, op);
    }
    return left;
  }

  // At most one comparison: in "a < b < c" the second "<" is left for the caller, which rejects it
  // when it expects the next token.
  int32_t equal_expression() {
    int32_t left = add_expression();
    NodeKind kind;
    switch (peek().kind) {
      case T_EQUAL: kind = NodeKind::Equal; break;
      case T_NEQUAL: kind = NodeKind::NotEqual; break;
      case T_LT: kind = NodeKind::Less; break;
      case T_LTE: kind = NodeKind::LessEqual; break;
      case T_GT: kind = NodeKind::Greater; break;
      case T_GTE: kind = NodeKind::GreaterEqual; break;
      default: return left;
    }
    const cToken& op = next();
    cNode node{kind};
    node.a = left;
    node.b = add_expression();
    return add(node, op);
  }

  // Left-associative: "8 - 3 - 2" becomes Sub(Sub(8, 3), 2), which is 3.
  int32_t add_expression() {
    int32_t left = mul_expression();
    while (!failed && (peek().kind == T_ADD || peek().kind == T_SUB)) {
      const cToken& op = next();
      cNode node{op.kind == T_ADD ? NodeKind::Add : NodeKind::Sub};
      node.a = left;
      node.b = mul_expression();
      left = add(node, op);
    }
    return left;
  }

  int32_t mul_expression() {
    int32_t left = simple_expression();
    while (!failed && (peek().kind == T_MUL || peek().kind == T_DIV || peek().kind == T_REMAINDER)) {
      const cToken& op = next();
      cNode node{op.kind == T_MUL ? NodeKind::Mul : op.kind == T_DIV ? NodeKind::Div : NodeKind::Rem};
      node.a = left;
      node.b = simple_expression();
      left = add(node, op);
    }
    return left;
  }

  int32_t simple_expression() {
    cDepth guard(*this);
    // Counts toward the same depth limit, so long runs of unary operators or nested parentheses
    // are also cut off.
    if (tooDeep() || failed) return -1;
    const cToken& first = peek();
    switch (first.kind) {
      case T_NUM: {
        next();
        cNode node{NodeKind::Number};
        node.number = first.number;
        return add(node, first);
      }
      case T_OPENPAR: {
        next();
        int32_t inner = expression();
        // Parentheses add no node; the inner expression's index is returned as is.
        return expect(T_CLOSEPAR) ? inner : -1;
      }
      case T_SUB:
      case T_NOT: {
        next();
        cNode node{first.kind == T_SUB ? NodeKind::Negate : NodeKind::Not};
        // The operand is a simple_expression, so "-a * b" is Negate(a) times b.
        node.a = simple_expression();
        return failed ? -1 : add(node, first);
      }
      case T_ID:
        if (peek(1).kind == T_OPENPAR) return call();
        return lvalue();
      case T_TIME: return builtin(cNode{NodeKind::Time}, 0);
      case T_RANDOM: return builtin(cNode{NodeKind::Random}, 1);
      case T_ARRAY: return builtin(cNode{NodeKind::ArrayNew}, 1);
      // Strings are only accepted by exprlist for print and by load.
      case T_COMMAS: return fail(first, "a string can only be printed or loaded");
      default: break;
    }
    for (const cMathBuiltin& math : kMathBuiltins) {
      if (math.token == first.kind) {
        cNode node{NodeKind::Math};
        node.op = uint8_t(math.function);
        return builtin(node, 1);
      }
    }
    // Scene commands are values; scene_statement is entered only for these tokens, which is why
    // its class-word lookup finds a row.
    if (first.kind == T_LOAD || first.kind == T_NEW || first.kind == T_DELETE || first.kind == T_STATUS ||
        classWord(first.kind)) {
      return scene_statement();
    }
    return fail(first, "expected a value but found " + describe(first));
  }

  int32_t builtin(cNode node, size_t arity) {
    const cToken& name = next();
    std::vector<int32_t> values;
    if (!expect(T_OPENPAR) || !exprlist(values, false) || !expect(T_CLOSEPAR)) return -1;
    // The arguments are all parsed first; time must get none, and random, array and each math
    // function exactly one, stored in node.a.
    if (values.size() != arity) {
      return fail(name, std::string(tokenName(name.kind)) + " takes " + std::to_string(arity) +
                            (arity == 1 ? " argument" : " arguments"));
    }
    if (arity == 1) node.a = values[0];
    return add(node, name);
  }

  int32_t call() {
    const cToken& name = next();
    std::vector<int32_t> values;
    if (!expect(T_OPENPAR) || !exprlist(values, false) || !expect(T_CLOSEPAR)) return -1;
    cNode node{NodeKind::Call};
    // Like a variable, the callee's name goes into program.names; resolve swaps the slot for the
    // function's index and checks the argument count.
    node.slot = int32_t(program.names.size());
    program.names.push_back(name.text);
    int32_t call = add(node, name);
    setList(call, values);
    return call;
  }

  bool exprlist(std::vector<int32_t>& values, bool allowStrings) {
    // An immediate ")" gives an empty list; a trailing comma leads into expression and fails
    // there.
    if (peek().kind == T_CLOSEPAR) return true;
    return nonempty_exprlist(values, allowStrings);
  }

  bool nonempty_exprlist(std::vector<int32_t>& values, bool allowStrings) {
    do {
      // A string is only taken as a whole list entry; it becomes a String node whose slot indexes
      // program.strings.
      if (allowStrings && peek().kind == T_COMMAS) {
        const cToken& text = next();
        cNode node{NodeKind::String};
        node.slot = int32_t(program.strings.size());
        program.strings.push_back(text.text);
        values.push_back(add(node, text));
      } else {
        values.push_back(expression());
      }
    } while (!failed && accept(T_COMMA));
    return !failed;
  }

  // ---- commands ----

  int32_t command(const cToken& at, uint8_t kind, const std::string& name, bool targeted,
                  const std::vector<int32_t>& values, bool argumentsOnly = false) {
    if (name.size() >= size_t(kCommandNameBytes)) {
      return fail(at, "command name '" + name + "' is longer than 22 characters");
    }
    // Example: "object[i].move(a, b, c, d)" carries five values and passes, while "bloom.set(a, b,
    // c, d, e)" carries five with argumentsOnly and fails.
    if (values.size() > kMaxCommandValues - (argumentsOnly ? 1 : 0)) {
      return fail(at, "too many values for '" + name + "'");
    }
    if (!checkWord(at, kind, name)) return -1;
    cCommandSite site;
    site.kind = kind;
    site.targeted = targeted;
    site.argumentsOnly = argumentsOnly;
    site.line = at.line;
    // The length check above keeps name.size() below kCommandNameBytes, and the copy includes the
    // terminating zero.
    std::memcpy(site.name, name.c_str(), name.size() + 1);
    cNode node{NodeKind::Command};
    node.op = 1;  // the value is used unless the statement discards it
    // The node's slot indexes program.commands, where the site keeps kind, name, target flag and
    // line.
    node.slot = int32_t(program.commands.size());
    program.commands.push_back(site);
    int32_t n = add(node, at);
    setList(n, values);
    return n;
  }

  // The engine runs the first word of the kind's table that the name contains. A name that is no
  // table word but contains one runs that word, which scripts may rely on: a warning. One that
  // contains none would stop the script when reached: an error now, with the nearest word.
  bool checkWord(const cToken& at, uint8_t kind, const std::string& name) {
    const cWordCheck check = checkCommandWord(kind, name.c_str());
    // A warning does not stop parsing; it is only gathered in program.warnings.
    if (check.verdict == WordVerdict::Contained) {
      program.warnings.push_back({at.line, at.column, "\"" + name + "\" runs \"" + check.word + "\""});
    } else if (check.verdict == WordVerdict::Unknown) {
      fail(at, "unknown " + commandsOf(kind) + " \"" + name + "\"; did you mean \"" + check.word + "\"?");
      return false;
    }
    return true;
  }

  // Names the command family for error text: kind 11 gives tokenName(T_BLOOM) followed by "
  // command".
  static std::string commandsOf(uint8_t kind) {
    if (kind == kStatusKind) return "status query";
    if (kind == kNewKind || kind == kDeleteKind) return "class";
    for (const cClassWord& word : kClassWords) {
      if (word.kind == kind) return std::string(tokenName(word.token)) + " command";
    }
    return "command";
  }

  bool arguments(std::vector<int32_t>& values) {
    return expect(T_OPENPAR) && exprlist(values, false) && expect(T_CLOSEPAR);
  }

  int32_t scene_statement() {
    const cToken& first = next();
    std::vector<int32_t> values;
    switch (first.kind) {
      case T_LOAD: {
        // The string's text becomes the command name, and the site is placed at the string token,
        // not at "load".
        if (!expect(T_OPENPAR)) return -1;
        const cToken& name = peek();
        if (!expect(T_COMMAS) || !expect(T_CLOSEPAR)) return -1;
        return command(name, kLoadKind, name.text, false, values);
      }
      case T_NEW:
      case T_DELETE: {
        const cToken& classToken = next();
        // "all" is an identifier, not a class word, so it is matched by its text before the class
        // lookup.
        if (first.kind == T_DELETE && classToken.kind == T_ID && classToken.text == "all") {
          return command(first, kDeleteKind, "all", false, values);
        }
        const cClassWord* word = classWord(classToken.kind);
        // The scene row (kind 0) starts commands but cannot be created or deleted.
        if (!word || word->kind == 0) return fail(classToken, "unknown class word " + describe(classToken));
        if (first.kind == T_NEW && word->token == T_OBJECT) {
          return fail(classToken, "objects are made by load(\"model\"), not by new");
        }
        if (!arguments(values)) return -1;
        std::string name = word->className;
        // Deleting a radio uses a different class name from the cRad that new uses.
        if (first.kind == T_DELETE && word->token == T_RADIO) name = "cRadio";
        return command(first, first.kind == T_NEW ? kNewKind : kDeleteKind, name, false, values);
      }
      case T_STATUS: {
        const cToken& query = peek();
        if (!expect(T_ID) || !arguments(values)) return -1;
        // The query identifier's text is the command name, and checkWord checks it against the
        // status kind.
        return command(query, kStatusKind, query.text, false, values);
      }
      default: break;
    }
    // Non-null here: only load, new, delete, status or a class word can reach scene_statement, and
    // the first four returned above.
    const cClassWord* word = classWord(first.kind);
    if (word->pooled) {
      if (!accept(T_OPENBRACK)) return fail(first, std::string(tokenName(first.kind)) + " needs a position: " +
                                                       tokenName(first.kind) + "[i].word(...)");
      // The position becomes values[0], and the site is marked targeted because the word is
      // pooled.
      values.push_back(expression());
      if (!expect(T_CLOSEBRACK)) return -1;
    } else if (peek().kind == T_OPENBRACK) {
      return fail(peek(), std::string(tokenName(first.kind)) + " takes no position");
    }
    if (!expect(T_DOT)) return -1;
    const cToken& verb = peek();
    if (!isWordToken(verb)) return fail(verb, "expected a command word but found " + describe(verb));
    next();
    if (!arguments(values)) return -1;
    // verb.text keeps a keyword's spelling, so "keyfr[k].object(3)" sends "object" to the
    // key-framer kind.
    return command(verb, word->kind, verb.text, word->pooled, values, word->argumentsOnly);
  }

  // One parameter list per function this parser added, in the same order; resolve indexes it as f
  // - firstFunction.
  std::vector<std::vector<std::string>> parameterNames;
};

// ---- resolution ----

bool isAssignedName(const cProgram& program, const cNode& node) {
  // Only a plain name counts; "a[i] = 1" does not create a, which must be assigned elsewhere.
  return node.kind == NodeKind::Assign && program.nodes[size_t(node.a)].kind == NodeKind::Name;
}

// Resolves the nodes from firstNode on and the functions from firstFunction on; what comes before
// them was resolved already (a continued program), and its globals keep their slots.
bool resolve(cProgram& program, const std::vector<std::vector<std::string>>& parameters, size_t firstNode,
             size_t firstFunction, cScriptError& error) {
  std::unordered_map<std::string, int32_t> globals;
  // Base globals are entered first so they keep their slots; new ones are numbered after them.
  for (size_t g = 0; g < program.globals.size(); ++g) globals.emplace(program.globals[g], int32_t(g));
  // Every top-level assignment in the new nodes is seen before any read is resolved, so a function
  // may read a global that is assigned later in the file.
  for (size_t n = firstNode; n < program.nodes.size(); ++n) {
    const cNode& node = program.nodes[n];
    if (node.owner < 0 && isAssignedName(program, node)) {
      const std::string& name = program.names[size_t(program.nodes[size_t(node.a)].slot)];
      // emplace fails for a name already known, so each global is pushed once.
      if (globals.emplace(name, int32_t(program.globals.size())).second) program.globals.push_back(name);
    }
  }
  // Sized for all functions, but only those from firstFunction on are filled; older functions have
  // no nodes in the range scanned.
  std::vector<std::unordered_map<std::string, int32_t>> locals(program.functions.size());
  for (size_t f = firstFunction; f < program.functions.size(); ++f) {
    // Parameters come first, so for f(a, b) a gets slot 0 and b slot 1, and a name f assigns next,
    // c, gets slot 2.
    for (const std::string& name : parameters[f - firstFunction]) locals[f].emplace(name, int32_t(locals[f].size()));
  }
  for (size_t n = firstNode; n < program.nodes.size(); ++n) {
    const cNode& node = program.nodes[n];
    if (node.owner >= 0 && isAssignedName(program, node)) {
      const std::string& name = program.names[size_t(program.nodes[size_t(node.a)].slot)];
      auto& scope = locals[size_t(node.owner)];
      // A name that is a global stays global inside a function even when the function assigns it.
      if (!globals.count(name)) scope.emplace(name, int32_t(scope.size()));
    }
  }
  for (size_t f = firstFunction; f < program.functions.size(); ++f) {
    // The count covers parameters and assigned locals alike.
    program.functions[f].localCount = int32_t(locals[f].size());
  }

  for (size_t n = firstNode; n < program.nodes.size(); ++n) {
    cNode& node = program.nodes[n];
    if (node.kind == NodeKind::Name) {
      const std::string& name = program.names[size_t(node.slot)];
      // Inside a function a local wins; otherwise the name must be a global.
      if (node.owner >= 0) {
        auto local = locals[size_t(node.owner)].find(name);
        if (local != locals[size_t(node.owner)].end()) {
          node.kind = NodeKind::Local;
          node.slot = local->second;
          continue;
        }
      }
      auto global = globals.find(name);
      if (global == globals.end()) {
        // The first read of a name assigned nowhere, in node order, ends resolution.
        error = {node.line, node.column, "unknown variable '" + name + "' (never assigned)"};
        return false;
      }
      node.kind = NodeKind::Global;
      node.slot = global->second;
    } else if (node.kind == NodeKind::Call) {
      const std::string& name = program.names[size_t(node.slot)];
      int32_t found = -1;
      // Functions are looked up after the whole parse, so a call may come before the definition;
      // duplicate names were already rejected.
      for (size_t f = 0; f < program.functions.size(); ++f) {
        if (program.functions[f].name == name) found = int32_t(f);
      }
      if (found < 0) {
        error = {node.line, node.column, "unknown function '" + name + "'"};
        return false;
      }
      const cFunction& function = program.functions[size_t(found)];
      // The argument count must match the parameter count exactly.
      if (node.count != function.parameterCount) {
        error = {node.line, node.column,
                 "'" + name + "' takes " + std::to_string(function.parameterCount) + " arguments, not " +
                     std::to_string(node.count)};
        return false;
      }
      node.slot = found;
    }
  }
  return true;
}

}  // namespace

bool parseScript(const char* source, size_t size, const char* fileName, cProgram& program, cScriptError& error) {
  // Starts from an empty program so nothing from an earlier parse remains.
  program = cProgram{};
  program.fileName = fileName ? fileName : "script";
  std::vector<cToken> tokens;
  if (!lexScript(source, size, tokens, error)) return false;
  // Fields in declaration order: tokens, program, error, position 0, owner -1 (top level), depth
  // 0, not failed, no parameter lists.
  cParser parser{tokens, program, error, 0, -1, 0, false, {}};
  program.body = parser.program_();
  if (parser.failed) return false;
  return resolve(program, parser.parameterNames, 0, 0, error);
}

bool parseContinuation(const cProgram& base, const char* source, size_t size, const char* fileName,
                       int32_t commandLine, cProgram& program, cScriptError& error) {
  // Copying base keeps its nodes, functions and globals at the indices its own nodes already use.
  program = base;
  program.fileName = fileName ? fileName : "script";
  // Only warnings from the new source are kept.
  program.warnings.clear();
  std::vector<cToken> tokens;
  if (!lexScript(source, size, tokens, error)) return false;
  // These counts mark where the new nodes, functions and command sites begin, so resolve and the
  // line rewrite below touch only the new ones.
  const size_t firstNode = program.nodes.size();
  const size_t firstFunction = program.functions.size();
  const size_t firstCommand = program.commands.size();
  cParser parser{tokens, program, error, 0, -1, 0, false, {}};
  // The new root block replaces body; base's root block stays in nodes but is no longer the body.
  program.body = parser.program_();
  if (parser.failed || !resolve(program, parser.parameterNames, firstNode, firstFunction, error)) return false;
  // Done only after a successful resolve; each new site gets commandLine in place of its source
  // line.
  for (size_t c = firstCommand; c < program.commands.size(); ++c) program.commands[c].line = commandLine;
  program.firstOwnNode = int32_t(firstNode);
  return true;
}

// Example: "scene.txt:3:7: unknown variable 'x' (never assigned)".
std::string formatScriptError(const std::string& fileName, const cScriptError& error) {
  return fileName + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message;
}
