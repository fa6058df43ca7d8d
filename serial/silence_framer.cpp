#include "silence_framer.h"

#include <algorithm>
#include <cstring>
#include <utility>

SilenceFramer::SilenceFramer(int waitTimes, Sink sink)
    : m_waitTimes(waitTimes), m_sink(std::move(sink)), m_block(new char[kBlockSize])
{
}

SilenceFramer::~SilenceFramer()
{
    delete[] m_block;
}

void SilenceFramer::bytes(const char* data, int n)
{
    while (n > 0) {
        const int take = std::min(n, kMaxCode - m_fill);
        std::memcpy(m_block + m_fill, data, static_cast<size_t>(take));
        m_fill += take;
        data += take;
        n -= take;
        m_dataSeen = true;
        if (m_fill == kMaxCode)
            emitBlock();
    }
    m_counter = m_waitTimes;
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
    m_dataSeen = false;
}

long long SilenceFramer::pollsUntilEmit() const
{
    return m_dataSeen ? m_counter + 1 : -1;
}

void SilenceFramer::emitBlock()
{
    m_block[m_fill] = '\0';
    char* done = std::exchange(m_block, new char[kBlockSize]);
    const int len = std::exchange(m_fill, 0);
    m_dataSeen = false;
    m_counter = 0;
    m_sink(done, len);
}
