"""What the deployment scripts read from ELF files, through pyelftools.

Only what a loader reads is used: the ELF header, the program headers and
the dynamic segment (needed libraries, version needs and definitions),
so a file without section headers is read too. Dynamic symbols come from
the sections, which every linked object has.

Debian's python3-pyelftools provides the parsing; this module names the
parts the scripts ask about and words their defects the way the scripts
report them.
"""

import os
import subprocess

try:
    from elftools.common.exceptions import ELFError
    from elftools.elf.elffile import ELFFile
    from elftools.common.utils import struct_parse
    from elftools.construct import ConstructError
    from elftools.elf.enums import ENUM_E_TYPE

    STREAM_ERRORS = (ConstructError,)
except ImportError:  # said once, by the script that needs it
    ELFFile = None

MACHINES = {
    "EM_386": "i386", "EM_MIPS": "MIPS", "EM_PPC": "PowerPC", "EM_PPC64": "PowerPC64",
    "EM_S390": "S/390", "EM_ARM": "ARM", "EM_X86_64": "x86-64", "EM_AARCH64": "AArch64",
    "EM_RISCV": "RISC-V",
}
MIPS_FP_ABIS = ["any", "double", "single", "soft", "old 64", "xx", "64", "64a"]
EF_MIPS_ABI2 = 0x20
EF_MIPS_NAN2008 = 0x400
EF_MIPS_ABI = 0xF000
MIPS_ABIS = {0x2000: "o64", 0x3000: "eabi32", 0x4000: "eabi64"}


class Defect(Exception):
    """A file that is not a whole ELF shared object; the text completes
    "FILE ...", as in "FILE ends before the end of its dynamic section"."""


def require_pyelftools(program):
    if ELFFile is None:
        raise SystemExit(f"{program}: needs Debian's python3-pyelftools (the ELF reader)")


class Elf:
    """An ELF shared object: its identity and its dynamic segment."""

    def __init__(self, path, executable=False):
        self.path = path
        self._stream = open(path, "rb")
        size = os.fstat(self._stream.fileno()).st_size
        head = self._stream.read(16)
        if len(head) < 4 or head[:4] != b"\x7fELF":
            raise Defect("is not an ELF file")
        if len(head) > 4 and head[4] not in (1, 2):
            raise Defect(f"is not an ELF file (class {head[4]})")
        if len(head) > 5 and head[5] not in (1, 2):
            raise Defect(f"is not an ELF file (byte order {head[5]})")
        if len(head) < 16 or size < (64 if head[4] == 2 else 52):
            raise Defect("ends before the end of its ELF header")
        self._stream.seek(0)
        try:
            self.elf = ELFFile(self._stream)
        except ELFError as error:
            raise Defect(f"is not an ELF file ({error})")
        header = self.elf.header
        e_type = ENUM_E_TYPE.get(header["e_type"], header["e_type"])
        if e_type != 3 and not (executable and e_type == 2):
            raise Defect(f"is not a shared object (ELF type {e_type})")
        if header["e_phnum"] == 0:
            raise Defect("has no program headers")
        if header["e_phoff"] + header["e_phnum"] * header["e_phentsize"] > size:
            raise Defect("ends before the end of its program headers")
        self.segments = list(self.elf.iter_segments())
        dynamic = [s for s in self.segments if s["p_type"] == "PT_DYNAMIC"]
        if not dynamic:
            raise Defect("is not a shared object (no dynamic section)")
        if dynamic[0]["p_offset"] + dynamic[0]["p_filesz"] > size:
            raise Defect("ends before the end of its dynamic section")
        self.size = size
        self._dynamic = dynamic[0]
        self._tags = {}
        self.needed = []
        for tag in self._dynamic.iter_tags():
            if tag.entry.d_tag == "DT_NEEDED":
                self.needed.append(tag.needed)
            else:
                self._tags.setdefault(tag.entry.d_tag, tag.entry.d_val)

    def close(self):
        self._stream.close()

    # --- identity: what a loader holds against the objects of one process ---

    @property
    def machine(self):
        name = self.elf.header["e_machine"]
        return MACHINES.get(name, f"machine {name}")

    @property
    def mips_fp_abi(self):
        """The floating-point ABI of PT_MIPS_ABIFLAGS, None without one."""
        for segment in self.segments:
            if segment["p_type"] == "PT_MIPS_ABIFLAGS":
                data = segment.data()
                return data[7] if len(data) >= 8 else None
        return None

    @property
    def mips_abi(self):
        if self.elf.elfclass == 64:
            return "n64"
        flags = self.elf.header["e_flags"]
        if flags & EF_MIPS_ABI2:
            return "n32"
        return MIPS_ABIS.get(flags & EF_MIPS_ABI, "o32")

    @property
    def identity(self):
        order = "little-endian" if self.elf.little_endian else "big-endian"
        text = f"ELF{self.elf.elfclass} {order} {self.machine}"
        if self.machine == "MIPS":
            fp = self.mips_fp_abi
            fp_text = "FP ABI unrecorded" if fp is None else "FP ABI " + (
                MIPS_FP_ABIS[fp] if fp < len(MIPS_FP_ABIS) else f"unknown ({fp})")
            nan = "2008 NaN" if self.elf.header["e_flags"] & EF_MIPS_NAN2008 else "legacy NaN"
            text += f", {self.mips_abi}, {fp_text}, {nan}"
        return text

    # --- versions, from the dynamic segment ----------------------------------

    def _parse_at(self, struct, address):
        offsets = list(self.elf.address_offsets(address))
        if not offsets:
            raise Defect("has its version records outside its loaded segments")
        try:
            return struct_parse(getattr(self.elf.structs, struct), self._stream, offsets[0])
        except (ELFError, AttributeError, ValueError) + STREAM_ERRORS:
            raise Defect("ends before the end of its version records")

    def _string(self, offset):
        return self._dynamic._get_stringtable().get_string(offset)

    def version_needs(self):
        """(library, version, index) of every version the object needs."""
        needs = []
        address, count = self._tags.get("DT_VERNEED"), self._tags.get("DT_VERNEEDNUM", 0)
        for _ in range(count if address is not None else 0):
            need = self._parse_at("Elf_Verneed", address)
            library = self._string(need["vn_file"])
            aux = address + need["vn_aux"]
            for _ in range(need["vn_cnt"]):
                entry = self._parse_at("Elf_Vernaux", aux)
                needs.append((library, self._string(entry["vna_name"]), entry["vna_other"]))
                if entry["vna_next"] == 0:
                    break
                aux += entry["vna_next"]
            if need["vn_next"] == 0:
                break
            address += need["vn_next"]
        return needs

    def version_definitions(self):
        """The versions the object defines, its own name left out."""
        names = []
        address, count = self._tags.get("DT_VERDEF"), self._tags.get("DT_VERDEFNUM", 0)
        for _ in range(count if address is not None else 0):
            definition = self._parse_at("Elf_Verdef", address)
            if not definition["vd_flags"] & 1:  # VER_FLG_BASE: the file's own name
                aux = self._parse_at("Elf_Verdaux", address + definition["vd_aux"])
                names.append(self._string(aux["vda_name"]))
            if definition["vd_next"] == 0:
                break
            address += definition["vd_next"]
        return names

    # --- dynamic symbols, from the sections ------------------------------------

    def dynamic_symbols(self):
        """(name, defined, weak, version, version index) of every dynamic
        symbol but the null one; version is None for an unversioned one."""
        symbols = self.elf.get_section_by_name(".dynsym")
        if symbols is None:
            return []
        versym = self.elf.get_section_by_name(".gnu.version")
        names = {}
        for section in (".gnu.version_r", ".gnu.version_d"):
            table = self.elf.get_section_by_name(section)
            if table is None:
                continue
            for version, auxiliaries in table.iter_versions():
                for aux in auxiliaries:
                    index = aux.entry["vna_other"] if "vna_other" in aux.entry else version.entry["vd_ndx"]
                    names.setdefault(index, aux.name)
        result = []
        for number, symbol in enumerate(symbols.iter_symbols()):
            if number == 0 or not symbol.name:
                continue
            index = versym.get_symbol(number).entry["ndx"] if versym is not None else 0
            if isinstance(index, str):  # VER_NDX_LOCAL, VER_NDX_GLOBAL
                index = 0 if index == "VER_NDX_LOCAL" else 1
            index &= 0x7FFF
            result.append((symbol.name, symbol["st_shndx"] != "SHN_UNDEF",
                           symbol["st_info"]["bind"] == "STB_WEAK",
                           names.get(index) if index > 1 else None, index,
                           symbol["st_info"]["bind"] == "STB_LOCAL"))
        return [entry[:5] for entry in result if not entry[5]]


def read(path, executable=False):
    """The Elf of PATH (a shared object, or with EXECUTABLE a program too), or
    Defect; an unreadable file is a Defect too."""
    try:
        return Elf(path, executable)
    except OSError as error:
        raise Defect(f"cannot be read ({error.strerror})")


def demangle(names, cxxfilt=None):
    """The demangled form of each name, in order (names that are not
    mangled come back as they are)."""
    if not names:
        return []
    output = subprocess.run([cxxfilt or os.environ.get("CXXFILT", "c++filt")],
                            input="\n".join(names) + "\n", capture_output=True,
                            text=True, check=True).stdout
    return output.split("\n")[: len(names)]
