#include "silence_framer.h"

#include <algorithm>
#include <cstring>
#include <utility>

SilenceFramer::SilenceFramer(int waitTimes, Sink sink, TooLong tooLong)
    : m_waitTimes(waitTimes), m_sink(std::move(sink)), m_tooLong(std::move(tooLong)),
      m_block(new char[kBlockSize])
{
}

SilenceFramer::~SilenceFramer()
{
    delete[] m_block;
}

void SilenceFramer::bytes(const char* data, int n)
{
    if (n <= 0)
        return;
    if (m_frame == Frame::Silence) {
        append(data, n);
        return;
    }
    constexpr char kStx = 0x02, kEtx = 0x03;
    int start = 0; // the bytes from here on are not yet in the block
    for (int i = 0; i < n; ++i) {
        const char c = data[i];
        bool ends = false;
        switch (m_frame) {
        case Frame::Cr:
            ends = c == '\r';
            break;
        case Frame::Lf:
            ends = c == '\n';
            break;
        case Frame::CrLf:
            // The CR may have come at the end of the last read.
            if (c == '\n') {
                append(data + start, i - start);
                start = i;
                ends = !m_overflow && m_fill > 0 && m_block[m_fill - 1] == '\r';
                if (ends)
                    --m_fill;
            }
            break;
        case Frame::Tab: // a keyboard-mode scanner set to end its codes with Tab
            ends = c == '\t';
            break;
        case Frame::Etx:
            if (c == kStx && !m_dataSeen && i == start) {
                start = i + 1; // before a code: dropped
                continue;
            }
            ends = c == kEtx;
            break;
        case Frame::Silence:
            break;
        }
        if (!ends)
            continue;
        append(data + start, i - start);
        start = i + 1;
        endByTerminator();
    }
    append(data + start, n - start);
}

void SilenceFramer::endByTerminator()
{
    if (m_fill > 0 || m_overflow)
        emitBlock();
    // A terminator on its own is no code; the silence after it ends nothing.
    m_dataSeen = false;
    m_counter = 0;
}

void SilenceFramer::append(const char* data, int n)
{
    if (n <= 0)
        return;
    m_dataSeen = true;
    m_counter = m_waitTimes;
    const int room = kMaxCode - m_fill;
    if (m_overflow || n > room) {
        m_overflow += n - std::max(0, room); // counted, not kept: the code is dropped at its end
        n = std::max(0, room);
    }
    if (m_fill + n >= m_size) {
        const int size = std::min(kMaxCode + 1, std::max(m_size * 2, m_fill + n + 1));
        char* bigger = new char[size];
        std::memcpy(bigger, m_block, static_cast<size_t>(m_fill));
        delete[] std::exchange(m_block, bigger);
        m_size = size;
    }
    std::memcpy(m_block + m_fill, data, static_cast<size_t>(n));
    m_fill += n;
}

void SilenceFramer::silence(long long polls)
{
    if (polls <= 0)
        return;
    if (m_counter >= polls) {
        m_counter -= polls;
        return;
    }
    // The counter reaches zero within this stretch and at least one more empty poll follows it.
    m_counter = 0;
    if (m_dataSeen)
        emitBlock();
}

void SilenceFramer::readError()
{
    m_fill = 0;
    m_overflow = 0;
    m_dataSeen = false;
}

long long SilenceFramer::pollsUntilEmit() const
{
    return m_dataSeen ? m_counter + 1 : -1;
}

void SilenceFramer::emitBlock()
{
    m_dataSeen = false;
    m_counter = 0;
    const int len = std::exchange(m_fill, 0);
    if (const long long over = std::exchange(m_overflow, 0)) {
        if (m_tooLong)
            m_tooLong(len + over);
        return; // the block is used again for the next code
    }
    m_block[len] = '\0';
    char* done = std::exchange(m_block, new char[kBlockSize]);
    m_size = kBlockSize;
    m_sink(done, len);
}
