// Frames a byte stream into codes by silence: a code ends on the (W+1)-th empty poll in a row
// after its last byte, where W is the silence limit. Where the reader ends each code with a
// terminator (CR, LF, CR LF or ETX), that ends it too, and is not part of it. The framer knows
// nothing of ports or threads; it is fed the result of each poll and hands every finished code
// block to a sink.
#pragma once

#include <functional>

class SilenceFramer
{
public:
    // A code starts in a block of kBlockSize bytes, which grows for a longer one (a reader
    // dumping its memory, a long 2D code); the code bytes are followed by a NUL.
    static constexpr int kBlockSize = 5000;
    // The longest code: as much as the delivery queue holds at a time. A longer burst is one
    // code that cannot be delivered whole, so it is dropped whole, never cut into pieces that
    // would each go in with their own end keys.
    static constexpr int kMaxCode = 64 * 1024;

    // The sink takes ownership of the block (array new) with its length.
    using Sink = std::function<void(char* block, int len)>;
    // Told of a code dropped for its length, with how many bytes it had.
    using TooLong = std::function<void(long long bytes)>;

    // What else ends a code besides the silence. With Etx an STX before a code is dropped too.
    enum class Frame { Silence, Cr, Lf, CrLf, Etx, Tab };

    SilenceFramer(int waitTimes, Sink sink, TooLong tooLong = {});
    ~SilenceFramer(); // an unfinished code is dropped, its block released
    SilenceFramer(const SilenceFramer&) = delete;
    SilenceFramer& operator=(const SilenceFramer&) = delete;

    void setFrame(Frame frame) { m_frame = frame; }

    // A poll that read n > 0 bytes.
    void bytes(const char* data, int n);
    // `polls` empty polls in a row; the same as that many single calls.
    void silence(long long polls);
    // The reader itself says the code ends here (a HID POS report with nothing more to follow):
    // what is gathered is emitted now, not after the silence.
    void codeEnds() { endByTerminator(); }
    // A poll that failed: the code gathered so far is dropped, the counter keeps its value.
    void readError();

    // Empty polls still needed before the current code is emitted, or -1 when nothing is gathered.
    long long pollsUntilEmit() const;

private:
    void append(const char* data, int n);
    void endByTerminator();
    void emitBlock();

    Frame m_frame = Frame::Silence;
    int m_waitTimes;
    Sink m_sink;
    TooLong m_tooLong;
    char* m_block;
    int m_size = kBlockSize;
    int m_fill = 0;
    long long m_overflow = 0; // bytes past kMaxCode in the current code
    long long m_counter = 0;
    bool m_dataSeen = false;
};
