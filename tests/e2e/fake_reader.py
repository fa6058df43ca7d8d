#!/usr/bin/env python3
"""A code reader on a pseudo-terminal, for tests and demos.

    fake_reader.py FIFO PATHFILE

Opens a pseudo-terminal, writes the path of its device side to PATHFILE, then sends every line
written to FIFO as one burst of bytes (UTF-8, without the line end), the way a scanner sends a
code. Ends when FIFO is closed for good or on SIGTERM.
"""
import os
import pty
import sys
import tty


def main():
    fifo, path_file = sys.argv[1], sys.argv[2]
    master, slave = pty.openpty()
    tty.setraw(slave)
    with open(path_file + ".tmp", "w") as f:
        f.write(os.ttyname(slave))
    os.rename(path_file + ".tmp", path_file)
    # Keeps the device side open, so the line stays up between two programs that use it.
    while True:
        with open(fifo, "rb") as commands:
            for line in commands:
                code = line.rstrip(b"\n")
                if code:
                    os.write(master, code)


if __name__ == "__main__":
    main()
