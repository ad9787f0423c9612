// gralmond: printf for shell scripts. The values arrive as text and are
// converted by the conversion that takes them; backslash escapes are
// replaced afterwards in the whole formatted text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Failures of a run; each has its own message, and nothing is written.
struct FormatError {
    std::string message;
};

const FormatError tooFew{"printf error: too few arguments for all format specifiers.\n"};

// The values still to be taken.
class Values {
public:
    Values(int count, char **words) : count_(count), words_(words) {}
    bool left() const { return next_ < count_; }
    const char *take() {
        if (!left()) throw tooFew;
        return words_[next_++];
    }

private:
    int count_;
    char **words_;
    int next_ = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Formats one value with a specification that this program built, so that
// the value's type always matches its conversion.
template <typename T>
std::string formatted(const std::string &spec, T value) {
    const int length = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (length < 0) throw FormatError{"printf error: memory allocation failed.\n"};
    std::string piece(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(piece.data(), piece.size(), spec.c_str(), value);
    // A character code of 0 adds nothing.
    piece.resize(std::strlen(piece.c_str()));
    return piece;
}

// Reads a width or precision: digits, or "*" for the next value.
int readCount(const char *&p, Values &values) {
    if (*p == '*') {
        p++;
        return std::atoi(values.take());
    }
    int n = 0;
    while (isDigit(*p)) {
        if (n < 100000000) n = n * 10 + (*p - '0');
        p++;
    }
    return n;
}

// One conversion from just after its "%"; p is left after it.
std::string convert(const char *&p, Values &values) {
    std::string spec = "%";
    while (*p && std::strchr(" #+-0", *p)) spec += *p++;
    if (int width = readCount(p, values)) spec += std::to_string(width);
    if (*p == '.') {
        p++;
        const int precision = readCount(p, values);
        // A negative precision from "*" means none at all.
        if (precision >= 0) spec += '.';
        if (precision > 0) spec += std::to_string(precision);
    }
    bool isShort = false;
    if (*p == 'h') {
        isShort = true;
        spec += *p++;
    } else if (*p == 'l') {
        p++;
    }
    if (!values.left()) throw tooFew;
    const char c = *p;
    if (c == '\0') throw FormatError{"printf error: format string ended too soon.\n"};
    p++;
    const bool integer = c && std::strchr("diouxX", c);
    const bool real = c && std::strchr("eEfgG", c);
    if ((!integer && !real && c != 'c' && c != 's') || (isShort && !integer))
        throw FormatError{std::string("printf error: bad field specifier ") + c + "."};
    spec += c == 'i' ? 'd' : c;

    const char *word = values.take();
    if (integer) {
        int value = std::atoi(word);
        if (isShort) value = static_cast<short>(value);
        if (c == 'd' || c == 'i') return formatted(spec, value);
        return formatted(spec, static_cast<unsigned>(value));
    }
    if (real) return formatted(spec, std::atof(word));
    if (c == 'c') return formatted(spec, std::atoi(word));
    return formatted(spec, word);
}

std::string format(const char *fmt, Values &values) {
    std::string text;
    for (const char *p = fmt; *p;) {
        if (*p != '%') {
            const char *end = std::strchr(p, '%');
            const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
            text.append(p, n);
            p += n;
        } else if (p[1] == '%') {
            text += '%';
            p += 2;
        } else {
            p++;
            text += convert(p, values);
        }
    }
    return text;
}

// Replaces the backslash escapes; the text ends at a NUL from "\0" or at a
// backslash that ends it.
std::string unescape(const std::string &text) {
    // Key, value, key, value ...; a character is looked up wherever it
    // first stands in this string.
    static const char table[] = "b\bf\fn\nr\rt\t\"\"0";
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == '\0') break;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 1 >= text.size()) break;
        const char next = text[i + 1];
        if (next == '\\') {
            out += '\\';
            i++;
            continue;
        }
        const char *found = next ? std::strchr(table, next) : nullptr;
        if (!found) {
            out += '\\';
            continue;
        }
        i++;
        if (found[1] == '\0') break;
        out += found[1];
    }
    return out;
}

void usage(const char *prog) {
    std::fprintf(stderr, "Vorlund command line version of C printf() function:\n");
    std::fprintf(stderr, " %s [-stderr] formatString [valueList]\n", prog);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || std::strcmp(argv[1], "-help") == 0) {
        usage(argv[0]);
        return 0;
    }
    std::FILE *stream = stdout;
    int first = 1;
    if (std::strcmp(argv[1], "-stderr") == 0 || std::strcmp(argv[1], "-stdout") == 0) {
        if (argv[1][4] == 'e') stream = stderr;
        first = 2;
        if (argc < 3) {
            std::fprintf(stderr, "printf error: no format string after %s.\n", argv[1]);
            return 1;
        }
    }
    std::string text;
    try {
        Values values(argc - first - 1, argv + first + 1);
        text = unescape(format(argv[first], values));
    } catch (const FormatError &e) {
        std::fputs(e.message.c_str(), stderr);
        return 1;
    } catch (const std::bad_alloc &) {
        std::fputs("printf error: memory allocation failed.\n", stderr);
        return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    if (std::fflush(stream) != 0 || std::ferror(stream)) return 1;
    return 0;
}
