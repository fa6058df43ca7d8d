#!/usr/bin/env python3
"""A code reader on a pseudo-terminal, for tests and demos.

    fake_reader.py FIFO PATHFILE

Opens a pseudo-terminal, writes the path of its device side to PATHFILE, then sends every line
written to FIFO as one burst of bytes (UTF-8, without the line end), the way a scanner sends a
code. A line "!hex HEX" sends the bytes HEX stands for, line ends and NUL bytes among them. The
line "!settings" is not sent: instead the reader writes the line's speed, as the
program on the other side set it, to PATHFILE.settings ("speed 115200"); the device side of a
pseudo-terminal reports the settings of the program's side. The reader keeps no handle on the
program's side itself: a real reader does not, and the program names any other process it finds
reading its port.
Ends on SIGTERM.
"""
import os
import pty
import sys
import termios
import tty

SPEEDS = {getattr(termios, "B%d" % n): n for n in (1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200)}


def main():
    fifo, path_file = sys.argv[1], sys.argv[2]
    master, slave = pty.openpty()
    tty.setraw(slave)
    with open(path_file + ".tmp", "w") as f:
        f.write(os.ttyname(slave))
    os.rename(path_file + ".tmp", path_file)
    os.close(slave)
    while True:
        with open(fifo, "rb") as commands:
            for line in commands:
                code = line.rstrip(b"\n")
                if code == b"!settings":
                    speed = SPEEDS.get(termios.tcgetattr(master)[4], 0)
                    with open(path_file + ".settings.tmp", "w") as f:
                        f.write("speed %d\n" % speed)
                    os.rename(path_file + ".settings.tmp", path_file + ".settings")
                elif code.startswith(b"!hex "):
                    os.write(master, bytes.fromhex(code[5:].decode()))
                elif code:
                    os.write(master, code)


if __name__ == "__main__":
    main()
