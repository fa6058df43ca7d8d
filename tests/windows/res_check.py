#!/usr/bin/env python3
"""Reads a compiled Windows resource file and checks what the executable must carry."""
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def read_id(data, pos):
    if struct.unpack_from("<H", data, pos)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
    end = pos
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[pos:end].decode("utf-16-le"), end + 2


def resources(data):
    pos = 0
    while pos + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, pos)
        kind, p = read_id(data, pos + 8)
        name, p = read_id(data, p)
        p = (p + 3) & ~3
        _, _, lang, _, _ = struct.unpack_from("<IHHII", data, p)
        body = data[pos + header:pos + header + size]
        if size:
            yield kind, name, lang, body
        pos = (pos + header + size + 3) & ~3


def main():
    data = open(sys.argv[1], "rb").read()
    found = {(k, n): (lang, body) for k, n, lang, body in resources(data)}
    fail = []

    group = found.get((RT_GROUP_ICON, "IDI_ICON1"))
    if not group:
        fail.append("no icon group IDI_ICON1")
    else:
        lang, body = group
        _, _, count = struct.unpack_from("<HHH", body, 0)
        w, h, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", body, 6)
        icon = found.get((RT_ICON, icon_id), (0, b""))[1]
        if count != 1 or w != 96 or h != 96 or bits != 32 or size != 38056 or len(icon) != 38056:
            fail.append(f"icon: {count} image(s), {w}x{h}, {bits} bits, {size}/{len(icon)} bytes")
        if icon[:4] != struct.pack("<I", 40):
            fail.append("icon image is not a bitmap with its mask")
        if lang != 1033:
            fail.append(f"icon language {lang}")

    version = found.get((RT_VERSION, 1))
    text = version[1].decode("utf-16-le", "replace") if version else ""
    for want in ("040904b0", "FileVersion", "0.0.0.0", "OriginalFilename", "Fyro.exe", "ProductName",
                 "Fyro", "ProductVersion", "CompanyName", "FileDescription", "LegalCopyright", "Translation"):
        if want not in text:
            fail.append(f"version block lacks {want}")
    if version:
        fixed = version[1].find(struct.pack("<I", 0xFEEF04BD))
        sig, _, fv_ms, fv_ls, pv_ms, pv_ls, mask, flags, os_, ftype, sub = struct.unpack_from(
            "<11I", version[1], fixed)
        if (fv_ms, fv_ls, pv_ms, pv_ls, mask, flags, os_, ftype, sub) != (0, 0, 0, 0, 0x3F, 0, 4, 1, 0):
            fail.append("fixed version part differs")
        if struct.pack("<HH", 0x0409, 1200) not in version[1]:
            fail.append("translation list is not 0x0409 / 1200")

    manifest = found.get((RT_MANIFEST, 1), (0, b""))[1].decode("utf-8", "replace")
    for want in ('level="asInvoker"', 'uiAccess="false"', 'name="Microsoft.Windows.Common-Controls"',
                 'version="6.0.0.0"', 'publicKeyToken="6595b64144ccf1df"'):
        if want not in manifest:
            fail.append(f"manifest lacks {want}")

    for f in fail:
        print("FAIL:", f)
    if not fail:
        print("ok: icon group IDI_ICON1 (96x96, 32 bits, 38056 bytes), version block and manifest")
    sys.exit(1 if fail else 0)


if __name__ == "__main__":
    main()
