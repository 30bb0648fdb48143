#!/usr/bin/env python3
"""Writes ZIP again, in place: its entries sorted by name, each with the time
EPOCH (seconds, as UTC) and a Unix mode of 755 or 644, deflated at the
highest level, with no extra fields (the owner's ids, Unix times), so that
the same files give the same bytes.
Usage: zip-sorted.py ZIP EPOCH"""
import os
import sys
import time
import zipfile


def main(path, epoch):
    when = time.gmtime(max(epoch, 315532800))[:6]  # the format starts in 1980
    new = path + ".sorted"
    with zipfile.ZipFile(path) as old, zipfile.ZipFile(new, "w") as out:
        for entry in sorted(old.infolist(), key=lambda e: e.filename):
            info = zipfile.ZipInfo(entry.filename, when)
            info.create_system = 3
            # Modes as the umask of no builder made them: folders and
            # programs 755, other files 644.
            mode = (entry.external_attr >> 16) & 0o777
            mode = 0o755 if entry.is_dir() or mode & 0o111 else 0o644
            kind = 0o040000 if entry.is_dir() else 0o100000
            info.external_attr = (kind | mode) << 16 | (0x10 if entry.is_dir() else 0)
            if entry.is_dir():
                out.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                out.writestr(info, old.read(entry), compresslevel=9)
    os.replace(new, path)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
