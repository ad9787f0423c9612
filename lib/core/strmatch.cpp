#include "core/strmatch.h"

#include "core/memory.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace vl {

int64_t pInfoAllocSize = 0;

namespace {

// The last error text; absent while `hasError` is false.
std::string errMsg;
bool hasError = false;

void clearError() {
    hasError = false;
    errMsg.clear();
}

// Program nodes: an opcode byte, a 16-bit offset to the next node (high byte
// first, 0 for none; a BACK node's offset points backward), then an operand.
enum Opcode : unsigned char {
    END = 0,      // the match succeeds
    BOL = 1,      // at the caller's line start
    EOL = 2,      // at the end of the text
    ANY = 3,      // any one character
    ANYOF = 4,    // text: any one character of it
    ANYBUT = 5,   // text: any one character not in it
    BRANCH = 6,   // node: try it, then the next branch
    BACK = 7,     // jumps backward to close a loop
    EXACTLY = 8,  // text: this literal text
    NOTHING = 9,  // the empty text
    STAR = 10,    // simple node: zero or more, greedy
    PLUS = 11,    // simple node: one or more, greedy
    OPEN = 20,    // OPEN+n records the start of group n
    CLOSE = 40,   // CLOSE+n records its end
};

constexpr unsigned char kMagic = 156;
constexpr long kMaxProgram = 32767;
constexpr const char *kMeta = "^$.[()|?*+\\";

// Flags of a parsed piece.
constexpr int WORST = 0;     // may match the empty text
constexpr int HASWIDTH = 1;  // never matches the empty text
constexpr int SIMPLE = 2;    // always one character: fit for STAR and PLUS
constexpr int SPSTART = 4;   // starts with a STAR or PLUS

bool isRepeat(char c) { return c == '*' || c == '+' || c == '?'; }

unsigned char op(const unsigned char *p) { return p[0]; }
const char *operand(const unsigned char *p) { return reinterpret_cast<const char *>(p + 3); }
unsigned char *operandNode(unsigned char *p) { return p + 3; }

// While the output position is regdummy the compiler only counts bytes.
unsigned char regdummy;

unsigned char *Regnext(unsigned char *p) {
    if (p == &regdummy) return nullptr;
    const int offset = (p[1] << 8) | p[2];
    if (offset == 0) return nullptr;
    return op(p) == BACK ? p - offset : p + offset;
}

class Compiler {
public:
    explicit Compiler(const char *expression) : expression_(expression) {}

    // First pass: the size, or -1 after a syntax error.
    long measure() {
        start(&regdummy);
        Regc(kMagic);
        int flags = 0;
        return Reg(false, &flags) ? size_ : -1;
    }

    bool emit(unsigned char *program, int *flags) {
        start(program);
        Regc(kMagic);
        return Reg(false, flags) != nullptr;
    }

private:
    void start(unsigned char *out) {
        parse_ = expression_;
        groups_ = 1;
        code_ = out;
        size_ = 0;
    }

    std::nullptr_t fail(const char *message) {
        strRegError(message);
        return nullptr;
    }

    // An expression: branches joined by '|', as a group or at top level.
    unsigned char *Reg(bool paren, int *flagp) {
        *flagp = HASWIDTH;
        unsigned char *ret = nullptr;
        int group = 0;
        if (paren) {
            if (groups_ >= kRegexGroups) return fail("too many ()");
            group = groups_++;
            ret = Regnode(static_cast<unsigned char>(OPEN + group));
        }
        int flags = 0;
        unsigned char *branch = Regbranch(&flags);
        if (!branch) return nullptr;
        if (ret)
            Regtail(ret, branch);
        else
            ret = branch;
        if (!(flags & HASWIDTH)) *flagp &= ~HASWIDTH;
        *flagp |= flags & SPSTART;
        while (*parse_ == '|') {
            parse_++;
            branch = Regbranch(&flags);
            if (!branch) return nullptr;
            Regtail(ret, branch);
            if (!(flags & HASWIDTH)) *flagp &= ~HASWIDTH;
            *flagp |= flags & SPSTART;
        }
        unsigned char *ender = Regnode(static_cast<unsigned char>(paren ? CLOSE + group : END));
        Regtail(ret, ender);
        for (unsigned char *b = ret; b; b = Regnext(b)) Regoptail(b, ender);
        if (paren) {
            if (*parse_++ != ')') return fail("unmatched ()");
        } else if (*parse_ != '\0') {
            return fail(*parse_ == ')' ? "unmatched ()" : "junk on end");
        }
        return ret;
    }

    // A sequence of pieces up to '|', ')' or the end.
    unsigned char *Regbranch(int *flagp) {
        *flagp = WORST;
        unsigned char *ret = Regnode(BRANCH);
        unsigned char *chain = nullptr;
        while (*parse_ != '\0' && *parse_ != '|' && *parse_ != ')') {
            int flags = 0;
            unsigned char *latest = Regpiece(&flags);
            if (!latest) return nullptr;
            *flagp |= flags & HASWIDTH;
            if (!chain)
                *flagp |= flags & SPSTART;
            else
                Regtail(chain, latest);
            chain = latest;
        }
        if (!chain) Regnode(NOTHING);
        return ret;
    }

    // An atom with an optional repetition. Repeating a simple atom takes a
    // STAR or PLUS node; anything else is built as a loop of branches.
    unsigned char *Regpiece(int *flagp) {
        int flags = 0;
        unsigned char *ret = Regatom(&flags);
        if (!ret) return nullptr;
        const char repeat = *parse_;
        if (!isRepeat(repeat)) {
            *flagp = flags;
            return ret;
        }
        if (!(flags & HASWIDTH) && repeat != '?') return fail("*+ operand could be empty");
        *flagp = repeat != '+' ? (WORST | SPSTART) : (WORST | HASWIDTH);

        if (repeat == '*' && (flags & SIMPLE)) {
            Reginsert(STAR, ret);
        } else if (repeat == '*') {
            // x* as (x&|): the operand loops back to the branch before it.
            Reginsert(BRANCH, ret);
            Regoptail(ret, Regnode(BACK));
            Regoptail(ret, ret);
            Regtail(ret, Regnode(BRANCH));
            Regtail(ret, Regnode(NOTHING));
        } else if (repeat == '+' && (flags & SIMPLE)) {
            Reginsert(PLUS, ret);
        } else if (repeat == '+') {
            // x+ as x(&|): after the operand, a branch back to it or out.
            unsigned char *next = Regnode(BRANCH);
            Regtail(ret, next);
            Regtail(Regnode(BACK), ret);
            Regtail(next, Regnode(BRANCH));
            Regtail(ret, Regnode(NOTHING));
        } else {
            // x? as (x|): a branch to the operand and one to nothing.
            Reginsert(BRANCH, ret);
            Regtail(ret, Regnode(BRANCH));
            unsigned char *next = Regnode(NOTHING);
            Regtail(ret, next);
            Regoptail(ret, next);
        }
        parse_++;
        if (isRepeat(*parse_)) return fail("nested *?+");
        return ret;
    }

    unsigned char *Regatom(int *flagp) {
        *flagp = WORST;
        unsigned char *ret = nullptr;
        switch (*parse_++) {
        case '^': ret = Regnode(BOL); break;
        case '$': ret = Regnode(EOL); break;
        case '.':
            ret = Regnode(ANY);
            *flagp |= HASWIDTH | SIMPLE;
            break;
        case '[': {
            if (*parse_ == '^') {
                ret = Regnode(ANYBUT);
                parse_++;
            } else {
                ret = Regnode(ANYOF);
            }
            if (*parse_ == ']' || *parse_ == '-') Regc(static_cast<unsigned char>(*parse_++));
            while (*parse_ != '\0' && *parse_ != ']') {
                if (*parse_ != '-') {
                    Regc(static_cast<unsigned char>(*parse_++));
                    continue;
                }
                parse_++;
                if (*parse_ == ']' || *parse_ == '\0') {
                    Regc('-');
                    continue;
                }
                // The range's first character is already in the set.
                int from = static_cast<unsigned char>(parse_[-2]) + 1;
                const int to = static_cast<unsigned char>(*parse_);
                if (from > to + 1) return fail("invalid [] range");
                for (; from <= to; from++) Regc(static_cast<unsigned char>(from));
                parse_++;
            }
            Regc('\0');
            if (*parse_ != ']') return fail("unmatched []");
            parse_++;
            *flagp |= HASWIDTH | SIMPLE;
            break;
        }
        case '(': {
            int flags = 0;
            ret = Reg(true, &flags);
            if (!ret) return nullptr;
            *flagp |= flags & (HASWIDTH | SPSTART);
            break;
        }
        case '\0':
        case '|':
        case ')': return fail("internal urp");  // the callers stop before these
        case '?':
        case '+':
        case '*': return fail("?+* follows nothing");
        case '\\':
            if (*parse_ == '\0') return fail("trailing \\");
            ret = Regnode(EXACTLY);
            Regc(static_cast<unsigned char>(*parse_++));
            Regc('\0');
            *flagp |= HASWIDTH | SIMPLE;
            break;
        default: {
            parse_--;
            size_t len = std::strcspn(parse_, kMeta);
            if (len == 0) return fail("internal disaster");
            // A repetition after a run of characters takes only the last one.
            if (len > 1 && isRepeat(parse_[len])) len--;
            *flagp |= HASWIDTH;
            if (len == 1) *flagp |= SIMPLE;
            ret = Regnode(EXACTLY);
            for (; len > 0; len--) Regc(static_cast<unsigned char>(*parse_++));
            Regc('\0');
            break;
        }
        }
        return ret;
    }

    unsigned char *Regnode(unsigned char opcode) {
        unsigned char *ret = code_;
        if (code_ == &regdummy) {
            size_ += 3;
            return ret;
        }
        *code_++ = opcode;
        *code_++ = 0;
        *code_++ = 0;
        return ret;
    }

    void Regc(unsigned char b) {
        if (code_ != &regdummy)
            *code_++ = b;
        else
            size_++;
    }

    // Puts a node in front of an operand that is already emitted.
    void Reginsert(unsigned char opcode, unsigned char *opnd) {
        if (code_ == &regdummy) {
            size_ += 3;
            return;
        }
        std::memmove(opnd + 3, opnd, static_cast<size_t>(code_ - opnd));
        code_ += 3;
        opnd[0] = opcode;
        opnd[1] = 0;
        opnd[2] = 0;
    }

    // Links the last node of a chain to val.
    void Regtail(unsigned char *p, unsigned char *val) {
        if (p == &regdummy) return;
        unsigned char *scan = p;
        for (unsigned char *next = Regnext(scan); next; next = Regnext(scan)) scan = next;
        const long offset = op(scan) == BACK ? scan - val : val - scan;
        scan[1] = static_cast<unsigned char>((offset >> 8) & 0xFF);
        scan[2] = static_cast<unsigned char>(offset & 0xFF);
    }

    // Regtail on the operand of a branch; nothing for other nodes.
    void Regoptail(unsigned char *p, unsigned char *val) {
        if (!p || p == &regdummy || op(p) != BRANCH) return;
        Regtail(operandNode(p), val);
    }

    const char *expression_;
    const char *parse_ = nullptr;
    int groups_ = 1;
    unsigned char *code_ = nullptr;
    long size_ = 0;
};

class Matcher {
public:
    Matcher(RegexProgram *program, const char *lineStart) : prog_(program), bol_(lineStart) {}

    // One attempt at one position.
    bool Regtry(const char *at) {
        input_ = at;
        std::fill(std::begin(prog_->startp), std::end(prog_->startp), nullptr);
        std::fill(std::begin(prog_->endp), std::end(prog_->endp), nullptr);
        if (!Regmatch(prog_->program() + 1)) return false;
        prog_->startp[0] = at;
        prog_->endp[0] = input_;
        return true;
    }

private:
    bool Regmatch(unsigned char *scan) {
        while (scan) {
            unsigned char *next = Regnext(scan);
            const unsigned char opcode = op(scan);
            switch (opcode) {
            case BOL:
                if (input_ != bol_) return false;
                break;
            case EOL:
                if (*input_ != '\0') return false;
                break;
            case ANY:
                if (*input_ == '\0') return false;
                input_++;
                break;
            case EXACTLY: {
                const char *text = operand(scan);
                if (*text != *input_) return false;
                const size_t len = std::strlen(text);
                if (len > 1 && std::strncmp(text, input_, len) != 0) return false;
                input_ += len;
                break;
            }
            case ANYOF:
                if (*input_ == '\0' || !std::strchr(operand(scan), *input_)) return false;
                input_++;
                break;
            case ANYBUT:
                if (*input_ == '\0' || std::strchr(operand(scan), *input_)) return false;
                input_++;
                break;
            case NOTHING:
            case BACK: break;
            case BRANCH: {
                if (!next || op(next) != BRANCH) {
                    next = operandNode(scan);  // a lone branch is a plain step
                    break;
                }
                do {
                    const char *save = input_;
                    if (Regmatch(operandNode(scan))) return true;
                    input_ = save;
                    scan = Regnext(scan);
                } while (scan && op(scan) == BRANCH);
                return false;
            }
            case STAR:
            case PLUS: {
                // Longest count first; when an exact text follows, only
                // counts that leave its first character next are tried.
                const char following = next && op(next) == EXACTLY ? *operand(next) : '\0';
                const long least = opcode == STAR ? 0 : 1;
                const char *save = input_;
                long count = Regrepeat(operandNode(scan));
                while (count >= least) {
                    if (following == '\0' || *input_ == following) {
                        if (Regmatch(next)) return true;
                    }
                    count--;
                    input_ = save + count;
                }
                return false;
            }
            case END: return true;
            default:
                if (opcode > OPEN && opcode < OPEN + kRegexGroups) {
                    const int group = opcode - OPEN;
                    const char *save = input_;
                    if (!Regmatch(next)) return false;
                    // Set on the way back, so the last pass through a
                    // repeated group keeps its position.
                    if (!prog_->startp[group]) prog_->startp[group] = save;
                    return true;
                }
                if (opcode > CLOSE && opcode < CLOSE + kRegexGroups) {
                    const int group = opcode - CLOSE;
                    const char *save = input_;
                    if (!Regmatch(next)) return false;
                    if (!prog_->endp[group]) prog_->endp[group] = save;
                    return true;
                }
                strRegError("memory corruption");
                return false;
            }
            scan = next;
        }
        strRegError("corrupted pointers");
        return false;
    }

    // How many times a simple node matches from the current position.
    long Regrepeat(unsigned char *node) {
        const char *scan = input_;
        const char *text = operand(node);
        switch (op(node)) {
        case ANY: scan += std::strlen(scan); break;
        case EXACTLY:
            while (*scan != '\0' && *text == *scan) scan++;
            break;
        case ANYOF:
            while (*scan != '\0' && std::strchr(text, *scan)) scan++;
            break;
        case ANYBUT:
            while (*scan != '\0' && !std::strchr(text, *scan)) scan++;
            break;
        default: strRegError("internal foulup"); return 0;
        }
        const long count = scan - input_;
        input_ = scan;
        return count;
    }

    RegexProgram *prog_;
    const char *bol_;
    const char *input_ = nullptr;
};

// Releases one compiled record with the size it was allocated with.
void releaseProgram(RegexProgram *program) { unAlloc64("strMatch", program, pInfoAllocSize); }

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalIgnoringCase(const char *a, const char *b) {
    for (; *a && *b; a++, b++)
        if (asciiUpper(*a) != asciiUpper(*b)) return false;
    return *a == *b;
}

// Upper-cased tallied copies of two texts, released at scope end.
class UpperPair {
public:
    UpperPair(const char *a, const char *b) : a_(strDup(a)), b_(strDup(b)) {
        if (!a_ || !b_) {
            strRegError("out of memory");
            return;
        }
        raise(a_);
        raise(b_);
    }
    ~UpperPair() {
        strFree(a_);
        strFree(b_);
    }
    UpperPair(const UpperPair &) = delete;
    UpperPair &operator=(const UpperPair &) = delete;

    bool ok() const { return a_ && b_; }
    const char *first() const { return a_; }
    const char *second() const { return b_; }

private:
    static void raise(char *t) {
        for (; *t; t++) *t = asciiUpper(*t);
    }
    char *a_;
    char *b_;
};

// Compiles, runs from the text's start and frees one expression.
int runExpression(const char *text, const char *expression) {
    RegexProgram *program = strRegComp(expression);
    if (!program) return 0;
    const int found = strRegExec2(program, text, text);
    releaseProgram(program);
    return found;
}

bool globAt(const char *text, const char *pattern) {
    for (; *pattern; pattern++) {
        if (*text == '\0' && *pattern != '*') return false;
        switch (*pattern) {
        case '*':
            if (pattern[1] == '\0') return true;
            for (const char *t = text;; t++) {
                if (globAt(t, pattern + 1)) return true;
                if (*t == '\0') return false;
            }
        case '?': text++; break;
        case '[': {
            const char *p = pattern + 1;
            bool member = false;
            while (*p && *p != ']') {
                if (p[1] == '-' && p[2] && p[2] != ']') {
                    const char lo = std::min(p[0], p[2]), hi = std::max(p[0], p[2]);
                    member = *text >= lo && *text <= hi;
                    p += 3;
                } else {
                    member = *text == *p;
                    p++;
                }
                if (member) break;
            }
            if (!member) return false;
            while (*p && *p != ']') p++;
            pattern = *p ? p : p - 1;  // the loop's step moves past ']' or onto the end
            text++;
            break;
        }
        case '\\':
            if (pattern[1] == '\0') return false;
            pattern++;
            if (*text != *pattern) return false;
            text++;
            break;
        default:
            if (*text != *pattern) return false;
            text++;
            break;
        }
    }
    return *text == '\0';
}

}  // namespace

void strRegError(const char *text) {
    hasError = text != nullptr;
    errMsg = text ? text : "";
}

const char *strGetRegError() { return hasError ? errMsg.c_str() : nullptr; }

int strbegin(const char *text, const char *prefix) {
    if (!text || !prefix) return 0;
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0 ? 1 : 0;
}

int strMatchGlob(const char *text, const char *pattern) {
    if (!text || !pattern) return 0;
    return globAt(text, pattern) ? 1 : 0;
}

int strMatchRegex(const char *text, const char *expression) {
    clearError();
    if (!text) return 0;
    return runExpression(text, expression);
}

int strMatch(const char *text, const char *pattern, int mode, int caseSensitive) {
    clearError();
    if (!text || !pattern) return 0;
    switch (mode) {
    case matchExact:
        return (caseSensitive ? std::strcmp(text, pattern) == 0 : equalIgnoringCase(text, pattern)) ? 1 : 0;
    case matchGlob: {
        if (caseSensitive) return strMatchGlob(text, pattern);
        const UpperPair upper(text, pattern);
        return upper.ok() ? strMatchGlob(upper.first(), upper.second()) : 0;
    }
    case matchRegex: {
        if (caseSensitive) return runExpression(text, pattern);
        const UpperPair upper(text, pattern);
        return upper.ok() ? runExpression(upper.first(), upper.second()) : 0;
    }
    default: return 0;
    }
}

int atomMatch(const char *name, const char *pattern) {
    clearError();
    if (!name || !pattern) return 0;
    if (!std::strpbrk(pattern, "*#")) return equalIgnoringCase(name, pattern) ? 1 : 0;

    constexpr size_t kLimit = 1023;
    std::string expression;
    const size_t len = std::min(std::strlen(pattern), kLimit);
    for (size_t i = 0; i < len; i++) {
        if (pattern[i] == '*')
            expression += ".*";
        else if (pattern[i] == '#')
            expression += "[0-9]";
        else
            expression += pattern[i];
    }
    if (expression.size() > kLimit) {
        strRegError("atom pattern too long");
        return 0;
    }
    const UpperPair upper(name, expression.c_str());
    return upper.ok() ? runExpression(upper.first(), upper.second()) : 0;
}

int strMaxIdentity(const char *a, const char *b, int *shift) {
    if (shift) *shift = -1;
    if (!a || !b) return 0;
    const long la = static_cast<long>(std::strlen(a)), lb = static_cast<long>(std::strlen(b));
    long best = 0;
    for (long s = 1 - la; s <= lb - 1; s++) {
        long count = 0;
        for (long k = std::max(0L, -s); k < la && s + k < lb; k++)
            if (a[k] == b[s + k]) count++;
        if (count > best) {
            best = count;
            if (shift) *shift = static_cast<int>(s);
        }
    }
    return static_cast<int>(best);
}

RegexProgram *strRegComp(const char *expression) {
    if (!expression) {
        strRegError("NULL argument");
        return nullptr;
    }
    Compiler compiler(expression);
    const long size = compiler.measure();
    if (size < 0) return nullptr;
    if (size >= kMaxProgram) {
        strRegError("Regexp too big");
        return nullptr;
    }
    const int64_t bytes = static_cast<int64_t>(sizeof(RegexProgram)) + size;
    auto *record = static_cast<RegexProgram *>(voidMalloc64("strMatch", bytes));
    if (!record) {
        strRegError("out of space");
        return nullptr;
    }
    pInfoAllocSize = bytes;
    int flags = 0;
    if (!compiler.emit(record->program(), &flags)) {
        releaseProgram(record);
        return nullptr;
    }

    // Hints that let the search skip hopeless positions.
    record->regstart = 0;
    record->reganch = 0;
    record->regmust = nullptr;
    record->regmlen = 0;
    unsigned char *scan = record->program() + 1;  // the first top-level branch
    const unsigned char *after = Regnext(scan);
    if (after && op(after) == END) {
        scan = operandNode(scan);
        if (op(scan) == EXACTLY)
            record->regstart = *operand(scan);
        else if (op(scan) == BOL)
            record->reganch = 1;
        // A leading repetition makes the first-character hint useless, so
        // look for the longest literal that every match must contain.
        if (flags & SPSTART) {
            const char *longest = nullptr;
            size_t len = 0;
            for (; scan; scan = Regnext(scan)) {
                if (op(scan) == EXACTLY && std::strlen(operand(scan)) >= len) {
                    longest = operand(scan);
                    len = std::strlen(longest);
                }
            }
            record->regmust = longest;
            record->regmlen = static_cast<int>(len);
        }
    }
    return record;
}

int strRegExec(RegexProgram *program, const char *text) { return strRegExec2(program, text, text); }

int strRegExec2(RegexProgram *program, const char *text, const char *lineStart) {
    if (!program || !text) {
        strRegError("NULL parameter");
        return 0;
    }
    if (program->program()[0] != kMagic) {
        strRegError("corrupted program");
        return 0;
    }
    if (program->regmust && !std::strstr(text, program->regmust)) return 0;

    Matcher matcher(program, lineStart);
    if (program->reganch) return matcher.Regtry(text) ? 1 : 0;
    if (program->regstart != '\0') {
        for (const char *s = std::strchr(text, program->regstart); s; s = std::strchr(s + 1, program->regstart))
            if (matcher.Regtry(s)) return 1;
        return 0;
    }
    const char *s = text;
    do {
        if (matcher.Regtry(s)) return 1;
    } while (*s++ != '\0');
    return 0;
}

}  // namespace vl
