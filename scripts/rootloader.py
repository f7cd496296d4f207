"""Runs a root file system's own dynamic loader on an object, isolated in
that root: the root's folders, its etc/ld.so.cache and nothing of the build
machine.

The loader runs under the user-mode emulator (qemu-ARCH-static) where the
root is of another architecture. It is started in a private mount
namespace whose root is a fresh tmpfs holding the root's top-level entries
(folders bound, links copied as links) and, in /.check-target-root, the
emulator and the objects that lie outside the root. The root itself is
never written. As root the namespace is made directly; otherwise in a new
user namespace where the caller is root (util-linux's unshare -r), which
needs the kernel to allow unprivileged user namespaces.

Run as a program, it is the part that runs inside the namespace.
"""

import ctypes
import json
import os
import platform
import pwd
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
INSIDE = "/.check-target-root"

# The loader of each kind of glibc object, as glibc's ports name them.
GLIBC_LOADERS = {
    ("x86-64", 64): ["/lib64/ld-linux-x86-64.so.2"],
    ("i386", 32): ["/lib/ld-linux.so.2"],
    ("AArch64", 64): ["/lib/ld-linux-aarch64.so.1"],
    ("ARM", 32): ["/lib/ld-linux-armhf.so.3", "/lib/ld-linux.so.3"],
    ("RISC-V", 64): ["/lib/ld-linux-riscv64-lp64d.so.1"],
    ("PowerPC64", 64): ["/lib64/ld64.so.2", "/lib64/ld64.so.1"],
    ("S/390", 64): ["/lib/ld64.so.1"],
}
MIPS_LOADER_FOLDERS = {"o32": "/lib", "n32": "/lib32", "n64": "/lib64"}


def loader_paths(elf):
    """Where the root's glibc loader for objects like ELF lies."""
    if elf.machine == "MIPS":
        folder = MIPS_LOADER_FOLDERS.get(elf.mips_abi, "/lib")
        nan2008 = elf.elf.header["e_flags"] & 0x400
        return [folder + ("/ld-linux-mipsn8.so.1" if nan2008 else "/ld.so.1")]
    return GLIBC_LOADERS.get((elf.machine, elf.elf.elfclass), [])


def emulator_name(elf):
    """The user-mode emulator that runs objects like ELF here, or None when
    this machine runs them itself."""
    here = platform.machine()
    if (elf.machine, here) in (("x86-64", "x86_64"), ("i386", "x86_64"), ("i386", "i686"),
                               ("AArch64", "aarch64")):
        return None
    little = elf.elf.little_endian
    if elf.machine == "MIPS":
        base = {"o32": "mips", "n32": "mipsn32", "n64": "mips64"}.get(elf.mips_abi, "mips")
        return f"qemu-{base}{'el' if little else ''}-static"
    names = {"ARM": "arm" if little else "armeb", "AArch64": "aarch64", "x86-64": "x86_64",
             "i386": "i386", "RISC-V": "riscv64", "PowerPC64": "ppc64le" if little else "ppc64",
             "S/390": "s390x"}
    return f"qemu-{names.get(elf.machine, elf.machine.lower())}-static"


class Unavailable(Exception):
    """The loader cannot be run here; the text says what it needs."""


def inside_path(root, path):
    """PATH's path inside ROOT, or None when it lies outside."""
    real, base = os.path.realpath(path), os.path.realpath(root)
    if base == "/":
        return real
    relative = os.path.relpath(real, base)
    return None if relative.startswith("..") else "/" + relative


def run(root, argv, env, outside):
    """Runs ARGV (the loader and its arguments, paths inside ROOT) in ROOT
    with exactly the environment ENV. OUTSIDE maps each in-root path under
    /.check-target-root to the file of this machine it stands for (the
    emulator first, as argv[0] when it is one). Returns (status, stdout,
    stderr)."""
    base = os.path.realpath(root)
    if os.path.samefile(base, "/"):
        # This process's own root (the build machine's, or that of the chroot
        # it runs in): nothing to isolate, and the objects are where they are.
        real = [outside.get(a, a) for a in argv]
        env = {k: " ".join(outside.get(w, w) for w in v.split(" ")) for k, v in env.items()}
        done = subprocess.run(real, env=env, capture_output=True, text=True, errors="replace")
        stdout, stderr = done.stdout, done.stderr
        for inside, path in outside.items():  # the loader's words as in a namespace
            stdout, stderr = stdout.replace(path, inside), stderr.replace(path, inside)
        return done.returncode, stdout, stderr
    unshare = shutil.which("unshare")
    if unshare is None:
        raise Unavailable("needs util-linux's unshare for its mount namespace")
    options = ["--mount"] if os.geteuid() == 0 else ["--user", "--map-root-user", "--mount"]
    scratch = tempfile.mkdtemp(prefix="check-target-root.")
    try:
        request = json.dumps({"root": base, "argv": argv, "env": env, "outside": outside,
                              "scratch": scratch})
        done = subprocess.run([unshare] + options + ["--", sys.executable, os.path.abspath(__file__),
                                                      request],
                              env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")},
                              capture_output=True, text=True, errors="replace")
    finally:
        os.rmdir(scratch)
    if done.returncode == 125 and done.stderr.startswith("rootloader: "):
        raise Unavailable(done.stderr[len("rootloader: "):].strip())
    if done.returncode != 0 and done.stderr.startswith("unshare: cannot change root") and not done.stdout:
        raise Unavailable(f"cannot make a mount namespace here ({done.stderr.strip()}): in a chroot, "
                          "whose / is not a mount point, only the chroot's own root can be checked")
    if done.returncode != 0 and "unshare failed" in done.stderr and not done.stdout:
        who = f"user {pwd.getpwuid(os.geteuid()).pw_name}"
        raise Unavailable(
            f"cannot make a mount namespace as {who} ({done.stderr.strip().splitlines()[-1]}): "
            "run it as root, or allow unprivileged user namespaces "
            "(sysctl user.max_user_namespaces > 0, and kernel.unprivileged_userns_clone=1 "
            "or kernel.apparmor_restrict_unprivileged_userns=0 where the kernel has them)")
    return done.returncode, done.stdout, done.stderr


# --- inside the namespace ----------------------------------------------------

MS_BIND, MS_REC, MS_PRIVATE = 0x1000, 0x4000, 1 << 18


def _mount(libc, source, target, kind, flags, data=None):
    if libc.mount(source.encode(), target.encode(), kind.encode() if kind else None, flags,
                  data.encode() if data else None) != 0:
        error = ctypes.get_errno()
        raise OSError(error, f"mount {source} on {target}: {os.strerror(error)}")


def _inside(request):
    libc = ctypes.CDLL(None, use_errno=True)
    root, new = request["root"], request["scratch"]
    _mount(libc, "none", "/", None, MS_REC | MS_PRIVATE)
    _mount(libc, "check-target-root", new, "tmpfs", 0, "mode=0755")
    for entry in os.listdir(root):
        source, target = os.path.join(root, entry), os.path.join(new, entry)
        if entry == INSIDE[1:]:
            continue
        if os.path.islink(source):
            os.symlink(os.readlink(source), target)
        elif os.path.isdir(source):
            os.mkdir(target)
            _mount(libc, source, target, None, MS_BIND | MS_REC)
        elif os.path.isfile(source):
            open(target, "w").close()
            _mount(libc, source, target, None, MS_BIND)
    os.mkdir(new + INSIDE)
    for path, source in request["outside"].items():
        target = new + path
        os.makedirs(os.path.dirname(target), exist_ok=True)
        open(target, "w").close()
        _mount(libc, source, target, None, MS_BIND)
    os.chroot(new)
    os.chdir("/")
    argv = request["argv"]
    os.execve(argv[0], argv, request["env"])


if __name__ == "__main__":
    try:
        _inside(json.loads(sys.argv[1]))
    except OSError as error:
        print(f"rootloader: {error}", file=sys.stderr)
        sys.exit(125)
