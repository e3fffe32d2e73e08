#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A stand-in for a network share: a FUSE passthrough of SOURCE at MOUNT that
waits DELAY seconds in every request that would cross the network (lookup,
open, read, readdir, rename, link, unlink, create, write, fsync), serves
requests concurrently, and lets the kernel keep nothing (entry and attribute
timeouts 0, no page cache kept from one open to the next). Like NFS it
refuses a rename that must not replace its target (EINVAL).

It counts requests by kind and the most in flight at once, and writes them as
JSON to COUNTS on SIGUSR1 (then starts counting afresh) and on unmount.

usage: /usr/bin/python3 nas.py SOURCE MOUNT COUNTS [DELAY]   (Debian: python3-pyfuse3)
Unmount with: fusermount3 -u MOUNT
"""
import errno
import json
import os
import signal
import stat
import sys
from collections import Counter

import pyfuse3
import trio

DELAYED = {"lookup", "open", "read", "readdir", "rename", "link", "unlink", "create", "write", "fsync"}


class Nas(pyfuse3.Operations):
    def __init__(self, source: str, delay: float):
        super().__init__()
        self.delay = delay
        self.root_ino = os.lstat(source).st_ino
        self.paths = {pyfuse3.ROOT_INODE: source}
        self.counts = Counter()
        self.in_flight = 0
        self.most_in_flight = 0

    # Every request goes through here: counted, and delayed when it would
    # cross the network.
    async def request(self, kind: str) -> None:
        self.counts[kind] += 1
        self.in_flight += 1
        self.most_in_flight = max(self.most_in_flight, self.in_flight)
        try:
            if kind in DELAYED and self.delay > 0:
                await trio.sleep(self.delay)
        finally:
            self.in_flight -= 1

    def report(self) -> dict:
        return {"requests": dict(self.counts), "most_in_flight": self.most_in_flight}

    def reset(self) -> None:
        self.counts = Counter()
        self.most_in_flight = 0

    def path(self, inode: int) -> str:
        try:
            return self.paths[inode]
        except KeyError:
            raise pyfuse3.FUSEError(errno.ENOENT)

    def child(self, parent: int, name: bytes) -> str:
        return os.path.join(self.path(parent), os.fsdecode(name))

    def entry(self, path: str) -> pyfuse3.EntryAttributes:
        try:
            st = os.lstat(path)
        except OSError as e:
            raise pyfuse3.FUSEError(e.errno)
        ino = pyfuse3.ROOT_INODE if st.st_ino == self.root_ino else st.st_ino
        self.paths[ino] = path  # a number may be reused by a new file
        a = pyfuse3.EntryAttributes()
        for field in ("st_mode", "st_nlink", "st_uid", "st_gid", "st_rdev", "st_size", "st_atime_ns",
                      "st_mtime_ns", "st_ctime_ns", "st_blksize", "st_blocks"):
            setattr(a, field, getattr(st, field))
        a.st_ino = ino
        a.generation = 0
        a.entry_timeout = 0
        a.attr_timeout = 0
        return a

    @staticmethod
    def call(fn, *args):
        try:
            return fn(*args)
        except OSError as e:
            raise pyfuse3.FUSEError(e.errno)

    async def lookup(self, parent_inode, name, ctx=None):
        await self.request("lookup")
        return self.entry(self.child(parent_inode, name))

    async def getattr(self, inode, ctx=None):
        await self.request("getattr")
        return self.entry(self.path(inode))

    async def setattr(self, inode, attr, fields, fh, ctx):
        await self.request("setattr")
        path = self.path(inode)
        if fields.update_size:
            self.call(os.truncate, path, attr.st_size)
        if fields.update_mode:
            self.call(os.chmod, path, stat.S_IMODE(attr.st_mode))
        if fields.update_atime or fields.update_mtime:
            st = os.lstat(path)
            atime = attr.st_atime_ns if fields.update_atime else st.st_atime_ns
            mtime = attr.st_mtime_ns if fields.update_mtime else st.st_mtime_ns
            self.call(os.utime, path, None, (atime, mtime))
        return self.entry(path)

    async def readlink(self, inode, ctx):
        await self.request("readlink")
        return os.fsencode(self.call(os.readlink, self.path(inode)))

    async def opendir(self, inode, ctx):
        await self.request("opendir")
        return inode

    async def readdir(self, inode, start_id, token):
        await self.request("readdir")
        path = self.path(inode)
        names = sorted(self.call(os.listdir, path))
        for i in range(start_id, len(names)):
            attr = self.entry(os.path.join(path, names[i]))
            if not pyfuse3.readdir_reply(token, os.fsencode(names[i]), attr, i + 1):
                break

    async def releasedir(self, fh):
        await self.request("releasedir")

    async def statfs(self, ctx):
        await self.request("statfs")
        s = os.statvfs(self.paths[pyfuse3.ROOT_INODE])
        d = pyfuse3.StatvfsData()
        for field in ("f_bsize", "f_frsize", "f_blocks", "f_bfree", "f_bavail", "f_files", "f_ffree",
                      "f_favail", "f_namemax"):
            setattr(d, field, getattr(s, field))
        return d

    async def open(self, inode, flags, ctx):
        await self.request("open")
        return pyfuse3.FileInfo(fh=self.call(os.open, self.path(inode), flags & ~os.O_CREAT))

    async def create(self, parent_inode, name, mode, flags, ctx):
        await self.request("create")
        path = self.child(parent_inode, name)
        fd = self.call(os.open, path, flags | os.O_CREAT | os.O_TRUNC, mode)
        return pyfuse3.FileInfo(fh=fd), self.entry(path)

    async def read(self, fh, off, size):
        await self.request("read")
        return os.pread(fh, size, off)

    async def write(self, fh, off, buf):
        await self.request("write")
        return os.pwrite(fh, buf, off)

    async def flush(self, fh):
        await self.request("flush")

    async def fsync(self, fh, datasync):
        await self.request("fsync")
        self.call(os.fdatasync if datasync else os.fsync, fh)

    async def release(self, fh):
        await self.request("release")
        os.close(fh)

    async def rename(self, parent_inode_old, name_old, parent_inode_new, name_new, flags, ctx):
        await self.request("rename")
        if flags != 0:
            raise pyfuse3.FUSEError(errno.EINVAL)  # as NFS: no RENAME_NOREPLACE
        old, new = self.child(parent_inode_old, name_old), self.child(parent_inode_new, name_new)
        ino = os.lstat(old).st_ino
        self.call(os.rename, old, new)
        self.paths[ino] = new

    async def link(self, inode, new_parent_inode, new_name, ctx):
        await self.request("link")
        new = self.child(new_parent_inode, new_name)
        self.call(os.link, self.path(inode), new)
        return self.entry(new)

    async def unlink(self, parent_inode, name, ctx):
        await self.request("unlink")
        path = self.child(parent_inode, name)
        ino = self.call(os.lstat, path).st_ino
        self.call(os.unlink, path)
        if self.paths.get(ino) == path:
            # Another name of the file, if any, is found again by its lookup.
            del self.paths[ino]

    async def mkdir(self, parent_inode, name, mode, ctx):
        await self.request("mkdir")
        path = self.child(parent_inode, name)
        self.call(os.mkdir, path, mode)
        return self.entry(path)

    async def rmdir(self, parent_inode, name, ctx):
        await self.request("rmdir")
        self.call(os.rmdir, self.child(parent_inode, name))

    async def forget(self, inode_list):
        pass


def write_counts(ops: Nas, counts: str) -> None:
    with open(counts + ".tmp", "w") as f:
        json.dump(ops.report(), f)
    os.replace(counts + ".tmp", counts)


async def serve(ops: Nas, counts: str) -> None:
    async with trio.open_nursery() as nursery:
        async def on_signal():
            with trio.open_signal_receiver(signal.SIGUSR1) as signals:
                async for _ in signals:
                    write_counts(ops, counts)
                    ops.reset()

        nursery.start_soon(on_signal)
        await pyfuse3.main(min_tasks=32, max_tasks=256)
        nursery.cancel_scope.cancel()


def main() -> None:
    source, mount, counts = sys.argv[1], sys.argv[2], sys.argv[3]
    delay = float(sys.argv[4]) if len(sys.argv) > 4 else 0.002
    ops = Nas(os.path.realpath(source), delay)
    options = set(pyfuse3.default_options)
    options.add("fsname=nas")
    options.discard("default_permissions")
    pyfuse3.init(ops, mount, options)
    try:
        trio.run(serve, ops, counts)
    finally:
        pyfuse3.close(unmount=True)
    write_counts(ops, counts)


if __name__ == "__main__":
    main()
