// A tree-walking interpreter over the resolved node array. Values are doubles or references to
// arrays; variables live in slots (globals, and a stack of call frames for locals), so the inner
// loop does no lookups and no allocation. Every statement counts one step, which bounds fuzzed
// scripts and lets the host's stop request end a script that loops forever.
#include "script/interpreter.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// A value is a number or a handle to one of the machine's arrays. Copying a cValue copies the
// handle, so two variables assigned the same array share its elements. Arrays are never released
// while the machine lives.
struct cValue {
  double number = 0.0;
  int32_t array = -1;  // index into the machine's arrays; -1 = a plain number
};

// Normal continues with the next statement. Return unwinds to the enclosing call. Exit unwinds to
// the top, where the caller records Exited. Halt means result already says why the run ended.
enum class Flow { Normal, Return, Exit, Halt };  // Halt: a run-time error or a stop request

// 2^26 = 67,108,864 elements per array, checked before the machine-wide budget in
// limits.maxArrayElements.
constexpr int64_t kMaxArrayLength = int64_t(1) << 26;

constexpr uint32_t kFeedSliceMs = 10;  // a sleep looks for fed statements this often
// The empty program serveStatements starts from: globals start empty and grow as fed programs
// declare more.
const cProgram kNoProgram;

struct cMachine {
  const cProgram* program;  // the script, or while a fed statement runs, that statement's program
  const cScriptHost& host;
  const cScriptLimits& limits;
  std::vector<cValue> globals;
  std::vector<cValue> stack;
  // Start of the current call's locals in stack: local slot n is stack[frame + n].
  size_t frame = 0;
  // Current call nesting, compared with limits.maxCallDepth before each call.
  int depth = 0;
  std::vector<std::vector<double>> arrays;
  uint64_t arrayElements = 0;
  std::minstd_rand random;
  cValue returned;
  cScriptResult result;
  std::string line;  // print buffer, reused
  bool feeding = false;  // a fed statement is running: no nested safe points, prints go to the feed

  // A zero seed is replaced by 1. The reserve only saves early reallocations, because calls still
  // grow the stack past it.
  cMachine(const cProgram& p, const cScriptHost& h, const cScriptLimits& l)
      : program(&p), host(h), limits(l), globals(p.globals.size()), random(l.seed ? l.seed : 1) {
    stack.reserve(1024);
  }

  const cNode& node(int32_t n) const { return program->nodes[size_t(n)]; }

  // The first failure wins and a Stopped outcome is kept. The failing node's index is derived from
  // its address, so `at` must lie in the current program's nodes. Returns false so callers can
  // write `return fail(...)`.
  bool fail(const cNode& at, const std::string& message) {
    if (result.outcome != ScriptOutcome::Failed && result.outcome != ScriptOutcome::Stopped) {
      result.outcome = ScriptOutcome::Failed;
      result.line = at.line;
      result.column = at.column;
      result.node = int32_t(&at - program->nodes.data());
      result.message = message;
    }
    return false;
  }

  // A failure already recorded is not overwritten by the stop.
  bool stop() {
    if (result.outcome != ScriptOutcome::Failed) result.outcome = ScriptOutcome::Stopped;
    return false;
  }

  // Runs once per statement and call. With maxSteps 100, the 101st step fails. The host's stop
  // flag is polled only when the count is a multiple of 1024, which keeps that call out of tight
  // loops. Fed statements run here unless one is already running.
  bool step(const cNode& at) {
    ++result.steps;
    if (limits.maxSteps && result.steps > limits.maxSteps) return fail(at, "step budget exhausted");
    if ((result.steps & 1023) == 0 && host.stopRequested && host.stopRequested(host.context)) return stop();
    if (host.feed && !feeding && host.feed->pending.load(std::memory_order_acquire)) return runFed();
    return true;
  }

  // ---- statements fed from outside ----
  // A safe point: nothing above it holds a reference into the globals, the arrays or the print
  // buffer (element() copies its base), so the fed program may grow them. What a fed statement
  // changes in the machine's own bookkeeping (the program, the outcome, the returned value, the
  // print buffer) is put back; only its variables and arrays stay.

  bool runFed() {
    // Set while fed statements run, so their own steps do not recurse into runFed and their prints
    // go to the feed. The queue is drained until take returns null.
    feeding = true;
    while (std::shared_ptr<const cProgram> fed = host.feed->take(host.feed->context)) runOneFed(*fed);
    feeding = false;
    // False only for a stop, which halts the caller. A failing fed statement does not end the
    // running script.
    return result.outcome != ScriptOutcome::Stopped;
  }

  void runOneFed(const cProgram& fed) {
    // The print buffer is swapped out because a safe point can be reached inside a print's
    // argument (through a call's step), while the outer line is half built.
    const cProgram* savedProgram = program;
    const cValue savedReturned = returned;
    const cScriptResult savedResult = result;
    std::string savedLine;
    savedLine.swap(line);
    program = &fed;
    // A continuation keeps the old slots, so growing keeps every existing global's value and only
    // adds the fed program's new ones.
    if (globals.size() < fed.globals.size()) globals.resize(fed.globals.size());
    // A fresh result makes the statement's failure or exit its own, reported through finished. The
    // step count carries over so the budget covers script and statements together.
    result = cScriptResult{};
    result.steps = savedResult.steps;
    if (exec(fed.body) == Flow::Exit && result.outcome == ScriptOutcome::Finished) result.outcome = ScriptOutcome::Exited;
    const cScriptResult statement = result;
    program = savedProgram;
    returned = savedReturned;
    line.swap(savedLine);
    result = savedResult;
    result.steps = statement.steps;
    // Of the statement's outcome, only a stop reaches the running script.
    if (statement.outcome == ScriptOutcome::Stopped) stop();
    if (host.feed->finished) host.feed->finished(host.feed->context, fed, statement);
  }

  // ---- expressions ----

  bool number(int32_t n, double& out) {
    // Fast paths for the nodes that dominate arithmetic loops; everything else goes through eval.
    const cNode& at = node(n);
    // Fast paths for literals, plain variables and four operators. A variable holding an array
    // falls through to eval, which then fails at the array check below.
    double a, b;
    switch (at.kind) {
      case NodeKind::Number: out = at.number; return true;
      case NodeKind::Global:
      case NodeKind::Local: {
        const cValue& v = *variable(at);
        if (v.array >= 0) break;
        out = v.number;
        return true;
      }
      case NodeKind::Add:
        if (!number(at.a, a) || !number(at.b, b)) return false;
        out = a + b;
        return true;
      case NodeKind::Sub:
        if (!number(at.a, a) || !number(at.b, b)) return false;
        out = a - b;
        return true;
      case NodeKind::Mul:
        if (!number(at.a, a) || !number(at.b, b)) return false;
        out = a * b;
        return true;
      case NodeKind::Less:
        if (!number(at.a, a) || !number(at.b, b)) return false;
        out = a < b;
        return true;
      default: break;
    }
    cValue value;
    if (!eval(n, value)) return false;
    if (value.array >= 0) return fail(node(n), "an array is used as a number");
    out = value.number;
    return true;
  }

  // Returns a pointer into globals or the stack. It stays valid only until one of those vectors
  // grows (a call or a safe point), which is why callers evaluate operands first.
  cValue* variable(const cNode& at) {
    return at.kind == NodeKind::Global ? &globals[size_t(at.slot)] : &stack[frame + size_t(at.slot)];
  }

  // The element an Element node names, or null after reporting why there is none.
  double* element(const cNode& at) {
    const cValue base = *variable(node(at.a));  // a copy: the index may run a safe point
    if (base.array < 0) {
      fail(at, "a value is indexed but is not an array");
      return nullptr;
    }
    double index;
    if (!number(at.b, index)) return nullptr;
    std::vector<double>& array = arrays[size_t(base.array)];
    // The negated test also rejects NaN. A fractional index is truncated: 2.7 reads element 2. For
    // an array of size 3, index 3 fails with "outside 0..3-1".
    if (!(index >= 0.0) || index >= double(array.size())) {
      fail(at, "array index " + formatNumber(index) + " is outside 0.." + std::to_string(array.size()) + "-1");
      return nullptr;
    }
    return &array[size_t(index)];
  }

  // Comparisons yield 1 or 0. fmod keeps the dividend's sign: -7 % 3 gives -1.
  bool arithmetic(const cNode& at, double& out) {
    double a, b;
    if (!number(at.a, a) || !number(at.b, b)) return false;
    switch (at.kind) {
      case NodeKind::Add: out = a + b; return true;
      case NodeKind::Sub: out = a - b; return true;
      case NodeKind::Mul: out = a * b; return true;
      case NodeKind::Div:
        if (b == 0.0) return fail(at, "division by zero");
        out = a / b;
        return true;
      case NodeKind::Rem:
        if (b == 0.0) return fail(at, "modulo by zero");
        out = std::fmod(a, b);
        return true;
      case NodeKind::Equal: out = a == b; return true;
      case NodeKind::NotEqual: out = a != b; return true;
      case NodeKind::Less: out = a < b; return true;
      case NodeKind::LessEqual: out = a <= b; return true;
      case NodeKind::Greater: out = a > b; return true;
      case NodeKind::GreaterEqual: out = a >= b; return true;
      default: return fail(at, "internal: not an operator");
    }
  }

  // Int truncates toward zero (-2.5 gives -2). Out-of-domain inputs such as asin(2) or sqrt(-1)
  // yield NaN rather than an error.
  bool math(const cNode& at, double& out) {
    double x;
    if (!number(at.a, x)) return false;
    switch (MathFunction(at.op)) {
      case MathFunction::Sin: out = std::sin(x); break;
      case MathFunction::Cos: out = std::cos(x); break;
      case MathFunction::Tan: out = std::tan(x); break;
      case MathFunction::Asin: out = std::asin(x); break;
      case MathFunction::Acos: out = std::acos(x); break;
      case MathFunction::Atan: out = std::atan(x); break;
      case MathFunction::Sqrt: out = std::sqrt(x); break;
      case MathFunction::Int: out = std::trunc(x); break;
    }
    return true;
  }

  bool newArray(const cNode& at, cValue& out) {
    double length;
    if (!number(at.a, length)) return false;
    // The negated test rejects NaN. A fractional length is truncated. The total counts every array
    // ever made, so with the default 64M budget a second 40M-element array fails even if the first
    // is unreachable.
    if (!(length >= 0.0) || length > double(kMaxArrayLength) ||
        arrayElements + uint64_t(length) > limits.maxArrayElements) {
      return fail(at, "array(" + formatNumber(length) + ") is too large or negative");
    }
    arrayElements += uint64_t(length);
    arrays.emplace_back(size_t(length), 0.0);
    out = cValue{0.0, int32_t(arrays.size() - 1)};
    return true;
  }

  bool call(const cNode& at, cValue& out) {
    const cFunction& function = program->functions[size_t(at.slot)];
    // The depth check comes before the step, so a too-deep call fails without counting.
    if (depth >= limits.maxCallDepth) return fail(at, "calls nested too deeply in '" + function.name + "'");
    if (!step(at)) return false;
    const size_t base = stack.size();
    for (int32_t i = 0; i < at.count; ++i) {
      cValue argument;
      if (!eval(program->lists[size_t(at.first + i)], argument)) {
        // On a failed argument, the arguments already pushed are removed so the stack is back at
        // its depth before the call.
        stack.resize(base);
        return false;
      }
      stack.push_back(argument);
    }
    // Parameters are the first locals, and the remaining local slots start as number 0.
    stack.resize(base + size_t(function.localCount));
    const size_t savedFrame = frame;
    frame = base;
    ++depth;
    // Cleared so a function that ends without return yields 0.
    returned = cValue{};
    Flow flow = exec(function.body);
    --depth;
    frame = savedFrame;
    stack.resize(base);
    if (flow == Flow::Halt) return false;
    if (flow == Flow::Exit) {
      // Recording Exited here lets the Evaluate statement turn the false result back into
      // Flow::Exit.
      result.outcome = ScriptOutcome::Exited;
      return false;
    }
    out = returned;
    return true;
  }

  bool command(const cNode& at, cValue& out) {
    const cCommandSite& site = program->commands[size_t(at.slot)];
    // values[0] is the record's index, values[1..4] A1..A4; a site whose kind reads only the
    // arguments starts at A1 and leaves the index 0.
    double values[5] = {};
    const int32_t first = site.argumentsOnly ? 1 : 0;
    for (int32_t i = 0; i < at.count; ++i) {
      if (!number(program->lists[size_t(at.first + i)], values[first + i])) return false;
    }
    // Script doubles are narrowed to float, and unused argument slots stay 0. An op of 1 asks the
    // host to wait for the command's answer.
    const float args[4] = {float(values[1]), float(values[2]), float(values[3]), float(values[4])};
    bool stopped = false;
    float answer = host.command(host.context, site, float(values[0]), args, at.op == 1, &stopped);
    if (stopped) return stop();
    out = cValue{double(answer), -1};
    return true;
  }

  bool eval(int32_t n, cValue& out) {
    const cNode& at = node(n);
    double x = 0.0;
    switch (at.kind) {
      case NodeKind::Number: out = cValue{at.number, -1}; return true;
      case NodeKind::Global: out = globals[size_t(at.slot)]; return true;
      case NodeKind::Local: out = stack[frame + size_t(at.slot)]; return true;
      case NodeKind::Element: {
        double* element = this->element(at);
        if (!element) return false;
        out = cValue{*element, -1};
        return true;
      }
      case NodeKind::Negate:
        if (!number(at.a, x)) return false;
        out = cValue{-x, -1};
        return true;
      case NodeKind::Not:
        if (!number(at.a, x)) return false;
        out = cValue{x == 0.0 ? 1.0 : 0.0, -1};
        return true;
      case NodeKind::And:
      case NodeKind::Or: {
        if (!number(at.a, x)) return false;
        // Short circuit: for `0 && f()`, f is never called. Either way the result is normalised to
        // 1 or 0.
        const bool decided = at.kind == NodeKind::And ? x == 0.0 : x != 0.0;
        if (!decided && !number(at.b, x)) return false;
        out = cValue{x != 0.0 ? 1.0 : 0.0, -1};
        return true;
      }
      case NodeKind::Call: return call(at, out);
      case NodeKind::Math:
        if (!math(at, x)) return false;
        out = cValue{x, -1};
        return true;
      case NodeKind::ArrayNew: return newArray(at, out);
      case NodeKind::Time:
        // Without a host clock, time() reads 0.
        out = cValue{double(host.time ? host.time(host.context) : 0u), -1};
        return true;
      case NodeKind::Random: {
        if (!number(at.a, x)) return false;
        const double limit = std::trunc(x);
        // The limit is truncated: random(6.9) yields 0..5. Limits below 1 or above 2^31-1, and
        // NaN, yield 0.
        out = cValue{limit >= 1.0 && limit <= 2147483647.0 ? double(random() % uint32_t(limit)) : 0.0, -1};
        return true;
      }
      case NodeKind::Command: return command(at, out);
      // Every remaining kind is a binary operator, and arithmetic reports an unknown one.
      default:
        if (!arithmetic(at, x)) return false;
        out = cValue{x, -1};
        return true;
    }
  }

  // ---- statements ----

  bool assign(const cNode& at) {
    const cNode& target = node(at.a);
    const AssignOp op = AssignOp(at.op);
    // Only a plain `=` to a variable copies the whole value, so only it can store an array handle.
    // Compound operators and element targets work on numbers.
    if (target.kind != NodeKind::Element && op == AssignOp::Set) {
      cValue value;
      if (!eval(at.b, value)) return false;
      *variable(target) = value;
      return true;
    }
    double operand = 1.0;
    // Operators ordered before Increment take the right-hand operand. Increment and Decrement use
    // a fixed 1.
    if (op < AssignOp::Increment && !number(at.b, operand)) return false;
    double* slot;
    // The target is resolved after the operand because evaluating the operand can grow the stack
    // or the globals.
    if (target.kind == NodeKind::Element) {
      slot = element(target);
      if (!slot) return false;
    } else {
      cValue* value = variable(target);
      if (value->array >= 0) return fail(at, "an array is used as a number");
      slot = &value->number;
    }
    switch (op) {
      case AssignOp::Set: *slot = operand; break;
      case AssignOp::Add: *slot += operand; break;
      case AssignOp::Sub: *slot -= operand; break;
      case AssignOp::Mul: *slot *= operand; break;
      case AssignOp::Div:
        if (operand == 0.0) return fail(at, "division by zero");
        *slot /= operand;
        break;
      case AssignOp::Rem:
        if (operand == 0.0) return fail(at, "modulo by zero");
        *slot = std::fmod(*slot, operand);
        break;
      case AssignOp::Increment: *slot += 1.0; break;
      case AssignOp::Decrement: *slot -= 1.0; break;
    }
    return true;
  }

  // Items are joined by one space. String literals are copied and arrays shown by length: print
  // "n", 1.5, array(3) writes "n 1.5 array(3)".
  bool print(const cNode& at) {
    line.clear();
    for (int32_t i = 0; i < at.count; ++i) {
      const cNode& item = node(program->lists[size_t(at.first + i)]);
      if (i > 0) line += ' ';
      if (item.kind == NodeKind::String) {
        line += program->strings[size_t(item.slot)];
        continue;
      }
      cValue value;
      if (!eval(program->lists[size_t(at.first + i)], value)) return false;
      line += value.array >= 0 ? "array(" + std::to_string(arrays[size_t(value.array)].size()) + ")"
                               : formatNumber(value.number);
    }
    if (feeding) {
      if (host.feed->print) host.feed->print(host.feed->context, line);
    } else if (host.print) {
      host.print(host.context, line);
    }
    return true;
  }

  bool sleep(const cNode& at) {
    double ms;
    if (!number(at.a, ms)) return false;
    if (ms > 0.0 && host.sleep) {  // NaN and negative times do not sleep
      // The time is clamped to 32 bits and truncated, so 2.9 ms sleeps 2. A stop is checked
      // afterwards, because the host's sleep returns early on one.
      const uint32_t total = ms >= 4294967295.0 ? 4294967295u : uint32_t(ms);
      if (host.feed && !feeding && host.time) {
        sleepServingFeed(total);
      } else {
        host.sleep(host.context, total);
      }
    }
    if (host.stopRequested && host.stopRequested(host.context)) return stop();
    return true;
  }

  // A long sleep wakes up every slice to run what was fed meanwhile.
  void sleepServingFeed(uint32_t ms) {
    const uint32_t start = host.time(host.context);
    for (;;) {
      const uint32_t elapsed = host.time(host.context) - start;
      if (elapsed >= ms) return;
      const uint32_t left = ms - elapsed;
      host.sleep(host.context, left < kFeedSliceMs ? left : kFeedSliceMs);
      if (host.stopRequested && host.stopRequested(host.context)) return;
      if (host.feed->pending.load(std::memory_order_acquire) && !runFed()) return;
    }
  }

  bool truth(int32_t condition, bool& out) {
    double value;
    if (!number(condition, value)) return false;
    out = value != 0.0;
    return true;
  }

  // Each pass counts a step before the condition, so even `while (1) {}` can exhaust the budget or
  // be stopped. A negative condition means none, that is, loop forever. The step node runs after
  // the body.
  Flow loop(const cNode& at, int32_t condition, int32_t body, int32_t stepNode) {
    for (;;) {
      if (!step(at)) return Flow::Halt;
      bool go = true;
      if (condition >= 0 && !truth(condition, go)) return Flow::Halt;
      if (!go) return Flow::Normal;
      Flow flow = exec(body);
      if (flow != Flow::Normal) return flow;
      if (stepNode >= 0 && !assign(node(stepNode))) return Flow::Halt;
    }
  }

  Flow exec(int32_t n) {
    if (n < 0) return Flow::Normal;
    const cNode& at = node(n);
    switch (at.kind) {
      case NodeKind::Block:
        for (int32_t i = 0; i < at.count; ++i) {
          Flow flow = exec(program->lists[size_t(at.first + i)]);
          if (flow != Flow::Normal) return flow;
        }
        return Flow::Normal;
      case NodeKind::Assign: return step(at) && assign(at) ? Flow::Normal : Flow::Halt;
      case NodeKind::If: {
        bool go;
        if (!step(at) || !truth(at.a, go)) return Flow::Halt;
        return exec(go ? at.b : at.c);
      }
      case NodeKind::While: return loop(at, at.a, at.b, -1);
      case NodeKind::For:
        // A for loop's initialiser runs once and counts no step of its own.
        if (at.a >= 0 && !assign(node(at.a))) return Flow::Halt;
        return loop(at, at.b, at.d, at.c);
      case NodeKind::Print: return step(at) && print(at) ? Flow::Normal : Flow::Halt;
      case NodeKind::Sleep: return step(at) && sleep(at) ? Flow::Normal : Flow::Halt;
      // Exit and Return record nothing here. runScript, call and runOneFed turn the flow into an
      // outcome.
      case NodeKind::Exit: return Flow::Exit;
      case NodeKind::Return:
        returned = cValue{};
        if (at.a >= 0 && !eval(at.a, returned)) return Flow::Halt;
        return Flow::Return;
      case NodeKind::Evaluate: {
        cValue ignored;
        if (!step(at)) return Flow::Halt;
        if (eval(at.a, ignored)) return Flow::Normal;
        // A failed evaluation whose call reached exit is an exit, not an error.
        return result.outcome == ScriptOutcome::Exited ? Flow::Exit : Flow::Halt;
      }
      default: return Flow::Normal;
    }
  }
};

}  // namespace

// %g keeps six significant digits: 1234567 prints "1.23457e+06" and 0.1 + 0.2 prints "0.3".
std::string formatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

cScriptResult runScript(const cProgram& program, const cScriptHost& host, const cScriptLimits& limits) {
  cMachine machine(program, host, limits);
  Flow flow = machine.exec(program.body);
  // Reaching the end, or a top-level return, leaves the outcome Finished.
  if (flow == Flow::Exit) machine.result.outcome = ScriptOutcome::Exited;
  return machine.result;
}

// One machine serves every fed statement, so globals and arrays persist between console lines.
// When idle, it polls the feed every kFeedSliceMs until a stop is requested or a fed statement is
// stopped.
cScriptResult serveStatements(const cScriptHost& host, const cScriptLimits& limits) {
  cMachine machine(kNoProgram, host, limits);
  while (host.feed && !(host.stopRequested && host.stopRequested(host.context))) {
    if (host.feed->pending.load(std::memory_order_acquire)) {
      if (!machine.runFed()) break;
    } else if (host.sleep) {
      host.sleep(host.context, kFeedSliceMs);
    }
  }
  return machine.result;
}
