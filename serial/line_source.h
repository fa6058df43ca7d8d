// What the reader worker reads, whatever the kind of reader: a serial port, a connection to a
// network reader. The worker waits on its handle and frames what it drains; a new kind of reader
// is one more of these, opened and closed by ReaderLine.
#pragma once

class SilenceFramer;

class LineSource
{
public:
    enum Drained { Read, ReadFailed, Ended, Broken };
    enum Health { Quiet, Failing, Lost };

    virtual ~LineSource() = default;
    virtual int handle() const = 0;
    // Bytes already taken in, waiting to be read.
    virtual bool pending() = 0;
    // After a wait that found the line readable: whether bytes are there.
    virtual bool fill() = 0;
    // After a wait that timed out.
    virtual void quiet() {}
    // Reads what there is into the framer.
    virtual Drained drain(SilenceFramer& framer, char* chunk, int size) = 0;
    // After a readable line gave no bytes.
    virtual Health health() { return Quiet; }
    // After a drain: whether the source dropped something it could not make sense of (a telnet
    // subnegotiation that never ended) since the last call.
    virtual bool takeResynced() { return false; }
};
