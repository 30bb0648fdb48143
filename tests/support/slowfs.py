#!/usr/bin/env python3
"""A slow drive for the window's tests: mirrors SOURCE at MOUNTPOINT through
FUSE, every call taking DELAY seconds (0.4 unless given), as a network share
or a failing USB stick does. DELAY may instead name a file that holds the
seconds, read at every call, so that a test makes the drive slow only where
it needs it (no file: no delay). FAULT makes it a failing drive:
"folder-flush" fails every flush of a folder with EIO; "rename" removes a
rename's target, then fails with EIO, as a driver dying between its two
steps leaves it; "zero-tail" writes zeros for every byte past the first KiB
of a file, as a FAT drive that lost a write leaves it; "uncached" only keeps
the kernel from keeping what it learnt, as of a share that another computer
writes. Runs until unmounted.
Usage: slowfs.py SOURCE MOUNTPOINT [DELAY | DELAYFILE [FAULT]]"""
import errno
import os
import sys
import time

try:
    from fusepy import FUSE, FuseOSError, Operations  # Debian's name
except ImportError:
    from fuse import FUSE, FuseOSError, Operations


class Slow(Operations):
    def __init__(self, root, delay, fault=None):
        self.root = root
        self.delay = delay
        self.fault = fault

    def seconds(self):
        if isinstance(self.delay, float):
            return self.delay
        try:
            with open(self.delay) as setting:
                return float(setting.read() or 0)
        except (OSError, ValueError):
            return 0.0

    def __call__(self, op, path, *args):
        time.sleep(self.seconds())
        if not hasattr(self, op):
            raise FuseOSError(errno.ENOSYS)
        try:
            return getattr(self, op)(self.root + path, *args)
        except OSError as error:
            raise FuseOSError(error.errno or errno.EIO)

    def getattr(self, path, fh=None):
        st = os.lstat(path) if fh is None else os.fstat(fh)
        keys = ('st_mode', 'st_nlink', 'st_uid', 'st_gid', 'st_size',
                'st_atime', 'st_mtime', 'st_ctime', 'st_ino')
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        return ['.', '..'] + os.listdir(path)

    def access(self, path, mode):
        if not os.access(path, mode):
            raise FuseOSError(errno.EACCES)

    def statfs(self, path):
        st = os.statvfs(path)
        keys = ('f_bavail', 'f_bfree', 'f_blocks', 'f_bsize', 'f_favail',
                'f_ffree', 'f_files', 'f_flag', 'f_frsize', 'f_namemax')
        return {key: getattr(st, key) for key in keys}

    def open(self, path, flags):
        return os.open(path, flags)

    def create(self, path, mode, fi=None):
        return os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        if self.fault == 'zero-tail' and offset + len(data) > 1024:
            kept = max(0, 1024 - offset)
            os.pwrite(fh, data[:kept] + bytes(len(data) - kept), offset)
            return len(data)
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is None:
            os.truncate(path, length)
        else:
            os.ftruncate(fh, length)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def fsyncdir(self, path, datasync, fh):
        if self.fault == 'folder-flush':
            raise FuseOSError(errno.EIO)
        return 0

    def release(self, path, fh):
        os.close(fh)

    def rename(self, old, new):
        if self.fault == 'rename':
            if os.path.exists(self.root + new):
                os.unlink(self.root + new)
            raise FuseOSError(errno.EIO)
        os.rename(old, self.root + new)

    def link(self, target, source):
        os.link(self.root + source, target)

    def symlink(self, target, source):
        os.symlink(source, target)

    def readlink(self, path):
        return os.readlink(path)

    def unlink(self, path):
        os.unlink(path)

    def mkdir(self, path, mode):
        os.mkdir(path, mode)

    def rmdir(self, path):
        os.rmdir(path)

    def chmod(self, path, mode):
        os.chmod(path, mode)

    def chown(self, path, uid, gid):
        os.chown(path, uid, gid)

    def utimens(self, path, times=None):
        os.utime(path, times)


if __name__ == '__main__':
    source, mountpoint = sys.argv[1], sys.argv[2]
    delay = sys.argv[3] if len(sys.argv) > 3 else '0.4'
    try:
        delay = float(delay)
    except ValueError:
        pass  # the file that holds it
    fault = sys.argv[4] if len(sys.argv) > 4 else None
    # The kernel caches names and attributes as for a local drive, but not for a failing
    # drive, where what it kept is not what the drive holds.
    kept = 0 if fault else 60
    FUSE(Slow(os.path.realpath(source), delay, fault), mountpoint, foreground=True,
         attr_timeout=kept, entry_timeout=kept, direct_io=True)
