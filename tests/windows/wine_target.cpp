// The Windows key layer run for real: a window with an edit control takes the keys the real
// injector sends, through the system's own input queue, and each case checks what the edit
// control then holds. Built with mingw-w64 and run under wine on a virtual X display.
// Prints one line per case and ends with 0 when all of them hold.
#include "delivery/code_content.h"
#include "delivery/key_strokes.h"
#include "way_in/key_injector.h"
#include "way_in/windows/windows_injector.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

HWND g_edit = nullptr;

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_SETFOCUS && g_edit)
        SetFocus(g_edit);
    if (msg == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Lets the queued key events reach the edit control.
void pump(DWORD ms)
{
    const DWORD end = GetTickCount() + ms;
    MSG msg;
    while (GetTickCount() < end) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
}

bool putOnClipboard(HWND owner, const std::wstring& text)
{
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory) {
        memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        SetClipboardData(CF_UNICODETEXT, memory);
    }
    CloseClipboard();
    return memory != nullptr;
}

std::wstring editText()
{
    const int length = GetWindowTextLengthW(g_edit);
    std::wstring text(size_t(length) + 1, L'\0');
    GetWindowTextW(g_edit, &text[0], length + 1);
    text.resize(size_t(length));
    return text;
}

std::string utf8(const std::wstring& text)
{
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), &out[0], n, nullptr, nullptr);
    std::string shown;
    for (char c : out)
        shown += c == '\r'   ? std::string("\\r")
                 : c == '\n' ? std::string("\\n")
                 : c == '\t' ? "\\t"
                             : std::string(1, c);
    return shown;
}

// One step of a case: paste a text, or send an end key by its index in the end-key list.
struct Step {
    std::wstring paste;
    int endKey = 0;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::wstring expected;
};

std::wstring wide(const std::u32string& text)
{
    return std::wstring(text.begin(), text.end()); // the cases stay in the BMP
}

// What the line sent, as delivery makes it: the cleaned text pasted, then the keys after it, then
// a "B" pasted to show where the caret was left.
Case lineCase(const char* name, const std::u32string& code, code_content::LineEnd lineEnd, int end1,
              const std::wstring& expected)
{
    code_content::Rules rules;
    rules.lineEnd = lineEnd;
    const code_content::Plan plan = code_content::plan(code, code_content::Target::Paste, rules);
    Case c{name, {{wide(plan.text), 0}}, expected};
    for (int key : code_content::endKeys(plan, end1, 0))
        c.steps.push_back({L"", key});
    c.steps.push_back({L"B", 0});
    return c;
}

} // namespace

int main()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FyroWineTarget";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"fyro-wine-target", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  50, 50, 400, 200, nullptr, nullptr, wc.hInstance, nullptr);
    g_edit = CreateWindowExW(0, L"EDIT", L"",
                             WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, 0, 0, 400,
                             200, window, nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(window);
    SetFocus(g_edit);
    pump(1500);

    using code_content::LineEnd;
    const Case cases[] = {
        lineCase("CR LF ends a code, Enter chosen too: one Enter", U"A\r\n", LineEnd::Enter, 1, L"A\r\nB"),
        lineCase("CR ends a code: Enter", U"A\r", LineEnd::Enter, 0, L"A\r\nB"),
        lineCase("LF ends a code: Enter", U"A\n", LineEnd::Enter, 0, L"A\r\nB"),
        lineCase("lines inside a code, pasted", U"L1\r\nL2\r\n", LineEnd::Enter, 0, L"L1\r\nL2\r\nB"),
        lineCase("lineend=keep", U"A\r\n", LineEnd::Keep, 0, L"A\r\nB"),
        lineCase("lineend=drop", U"A\r\n", LineEnd::Drop, 0, L"AB"),
        {"paste chord", {{L"SCAN-001", 0}}, L"SCAN-001"},
        {"Unicode text", {{L"\u6771\u4eac-\u00e9\u20ac-\u03a9", 0}}, L"\u6771\u4eac-\u00e9\u20ac-\u03a9"},
        {"Enter", {{L"A", 1}, {L"B", 0}}, L"A\r\nB"},
        {"Tab", {{L"A", 2}, {L"B", 0}}, L"A\tB"},
        {"Up", {{L"a", 1}, {L"b", 3}, {L"X", 0}}, L"aX\r\nb"},
        {"Down", {{L"a", 1}, {L"b", 3}, {L"", 4}, {L"Y", 0}}, L"a\r\nbY"},
        {"Left", {{L"ab", 5}, {L"X", 0}}, L"aXb"},
        {"Right", {{L"abc", 5}, {L"", 5}, {L"", 6}, {L"X", 0}}, L"abXc"},
        {"no end key", {{L"Z", 0}, {L"", 0}, {L"z", 7}}, L"Zz"},
    };

    WindowsInjector keys;
    int failed = 0;
    for (const Case& c : cases) {
        SetWindowTextW(g_edit, L"");
        SetFocus(g_edit);
        pump(100);
        for (const Step& step : c.steps) {
            if (!step.paste.empty()) {
                putOnClipboard(window, step.paste);
                sendKeyChord(keys, vk::Control, vk::V);
                pump(250);
            }
            sendEndKey(keys, step.endKey);
            pump(150);
        }
        const std::wstring got = editText();
        if (got == c.expected) {
            std::printf("ok: %s\n", c.name);
        } else {
            std::printf("FAIL: %s: the edit control holds \"%s\", not \"%s\"\n", c.name, utf8(got).c_str(),
                        utf8(c.expected).c_str());
            ++failed;
        }
        std::fflush(stdout);
    }
    DestroyWindow(window);
    return failed == 0 ? 0 : 1;
}
