// What the characters of a scanned code become on their way into an application: text, one key,
// or nothing. One set of rules for every way in, so the same bytes give the same input on every
// desktop. Plain C++, so the Windows build and its tests use it as it is.
#pragma once

#include <string>
#include <vector>

namespace code_content
{

// What becomes of a line end (CR, LF, CR LF or LF CR) that ends a code.
enum class LineEnd {
    Enter, // one Enter key after the text, whether it is pasted or typed
    Keep,  // part of the text, as the reader sent it
    Drop,
};

struct Rules {
    LineEnd lineEnd = LineEnd::Enter;
    // Into a terminal, line ends and control characters inside a code go in as keys, as typed
    // anywhere else; otherwise nothing inside a code can run a command there.
    bool terminalRaw = false;
    // What stands for each group separator (GS, 0x1D) on every way, where one is set.
    bool hasGs = false;
    std::u32string gs;
};

enum class Target {
    Paste,
    Type,
    Terminal, // typed into a terminal
};

// What was changed in a code, so that the user can be told once per run.
enum Change : unsigned {
    ForTerminal = 1,       // inner line ends became spaces, tabs were left out, for a terminal
    SeparatorsLeftOut = 2, // GS, FS, RS or US, typed: no key carries them
    ControlsLeftOut = 4,   // ESC, BS, DEL, STX, ETX and the other controls, on every way
};

struct Plan {
    std::u32string text; // left to the way in's key table where typed: tab, line ends, printables
    bool enter = false;  // the line end that ended the code, as one Enter after the text
    unsigned changes = 0;
    // A code with no text once cleaned is not delivered at all: no prefix, suffix or end keys.
    bool empty() const { return text.empty(); }
};

Plan plan(const std::u32string& code, Target target, const Rules& rules);

// The keys after the text, as end-key indices (1 is Enter): the code's own Enter, then the two
// chosen end keys. The reader's line end and an Enter chosen as the first end key both mean "this
// code is done", so together they are one Enter, not a second that submits an empty form.
std::vector<int> endKeys(const Plan& plan, int end1, int end2);

} // namespace code_content
