#include "delivery/code_content.h"

#include "delivery/end_keys.h"

namespace code_content
{
namespace
{

bool isLineEnd(char32_t c)
{
    return c == U'\r' || c == U'\n';
}

bool isSeparator(char32_t c)
{
    return c >= 0x1c && c <= 0x1f; // FS, GS, RS, US
}

// How many characters at the end of `code` are the one line end that ends it.
size_t lineEndAtEnd(const std::u32string& code)
{
    const size_t n = code.size();
    if (n >= 2 && isLineEnd(code[n - 1]) && isLineEnd(code[n - 2]) && code[n - 1] != code[n - 2])
        return 2; // CR LF or LF CR
    return n >= 1 && isLineEnd(code[n - 1]) ? 1 : 0;
}

} // namespace

Plan plan(const std::u32string& code, Target target, const Rules& rules)
{
    if (target == Target::Terminal && rules.terminalRaw)
        target = Target::Type;
    Plan p;
    const size_t tail = lineEndAtEnd(code);
    const size_t body = code.size() - tail;
    for (size_t i = 0; i < body; ++i) {
        const char32_t c = code[i];
        if (c == 0x1d && rules.hasGs) {
            p.text += rules.gs;
        } else if (isLineEnd(c)) {
            if (target != Target::Terminal) {
                p.text += c; // a line break in the field; typed, CR LF is one Return
            } else {
                // A Return inside a code would run the line before it in a shell: a space
                // instead, one for a CR LF or LF CR pair.
                p.text += U' ';
                if (i + 1 < body && isLineEnd(code[i + 1]) && code[i + 1] != c)
                    ++i;
                p.changes |= ForTerminal;
            }
        } else if (c == U'\t') {
            if (target == Target::Terminal)
                p.changes |= ForTerminal; // completion, or a field jump, in a terminal
            else
                p.text += c;
        } else if (isSeparator(c)) {
            if (target == Target::Paste)
                p.text += c;
            else
                p.changes |= SeparatorsLeftOut;
        } else if (c < 0x20 || c == 0x7f) {
            p.changes |= ControlsLeftOut;
        } else {
            p.text += c;
        }
    }
    if (tail) {
        if (rules.lineEnd == LineEnd::Enter)
            p.enter = true;
        else if (rules.lineEnd == LineEnd::Keep)
            p.text += code.substr(body);
    }
    return p;
}

std::vector<int> endKeys(const Plan& plan, int end1, int end2)
{
    std::vector<int> keys;
    if (plan.enter && end1 != end_keys::kEnter)
        keys.push_back(end_keys::kEnter);
    keys.push_back(end1);
    keys.push_back(end2);
    return keys;
}

} // namespace code_content
