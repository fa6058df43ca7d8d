// Frames a byte stream into codes by silence: a code ends on the (W+1)-th empty poll in a row
// after its last byte, where W is the silence limit. The framer knows nothing of ports or threads;
// it is fed the result of each poll and hands every finished code block to a sink.
#pragma once

#include <functional>

class SilenceFramer
{
public:
    // A block holds at most kBlockSize - 1 code bytes and the NUL written after them.
    static constexpr int kBlockSize = 5000;
    static constexpr int kMaxCode = kBlockSize - 1;

    // The sink takes ownership of the block (array new) with its length.
    using Sink = std::function<void(char* block, int len)>;

    SilenceFramer(int waitTimes, Sink sink);
    ~SilenceFramer(); // an unfinished code is dropped, its block released
    SilenceFramer(const SilenceFramer&) = delete;
    SilenceFramer& operator=(const SilenceFramer&) = delete;

    // A poll that read n > 0 bytes. A full block is handed over at once, so a burst longer than
    // one block arrives whole and in order across several codes.
    void bytes(const char* data, int n);
    // `polls` empty polls in a row; the same as that many single calls.
    void silence(long long polls);
    // A poll that failed: the code gathered so far is dropped, the counter keeps its value.
    void readError();

    // Empty polls still needed before the current code is emitted, or -1 when nothing is gathered.
    long long pollsUntilEmit() const;

private:
    void emitBlock();

    int m_waitTimes;
    Sink m_sink;
    char* m_block;
    int m_fill = 0;
    long long m_counter = 0;
    bool m_dataSeen = false;
};
