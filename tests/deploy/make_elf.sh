# Writes small ELF shared objects byte by byte: an ELF header, the program
# headers (one PT_LOAD over the whole file, PT_DYNAMIC and, for MIPS,
# PT_MIPS_ABIFLAGS), the dynamic section, version needs or definitions and
# a string table; no code and no section headers. That is all a loader, and
# check-target-root, reads to tell what an object is and what it needs, so
# roots of any machine and byte order can be made on any build machine.
#
# Source it, then:
#   make_elf FILE CLASS ORDER MACHINE FLAGS FP_ABI SONAME NEEDED NEEDS DEFINES
#     CLASS 32 or 64; ORDER lsb or msb; MACHINE the e_machine number; FLAGS
#     e_flags; FP_ABI the MIPS floating-point ABI number, or - for no
#     PT_MIPS_ABIFLAGS; NEEDED the needed libraries, NEEDS "library:version"
#     pairs and DEFINES the versions defined, each space-separated.

elf_bytes=
elf_put() { # VALUE SIZE, in the object's byte order
    local value=$1 size=$2 k shift byte
    for ((k = 0; k < size; k++)); do
        if [ "$elf_order" = msb ]; then shift=$(((size - 1 - k) * 8)); else shift=$((k * 8)); fi
        printf -v byte '\\x%02x' $(((value >> shift) & 255))
        elf_bytes+=$byte
    done
}
# The ELF hash of a name, as version records carry it (the loader compares
# hashes before names).
elf_hash() {
    local name=$1 h=0 g k
    for ((k = 0; k < ${#name}; k++)); do
        h=$(((h << 4) + $(printf '%d' "'${name:k:1}")))
        g=$((h & 0xf0000000))
        ((g == 0)) || h=$((h ^ (g >> 24)))
        h=$((h & ~g & 0xffffffff))
    done
    echo "$h"
}
elf_word() { elf_put "$1" $((elf_class == 64 ? 8 : 4)); }
elf_text() { elf_bytes+=$(printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n' | sed 's/../\\x&/g')'\x00'; }

make_elf() {
    local file=$1 soname=$7 needed=$8 needs=$9 defines=${10}
    elf_class=$2 elf_order=$3
    local machine=$4 flags=$5 fp_abi=$6 word=$((elf_class == 64 ? 8 : 4))
    local header=$((elf_class == 64 ? 64 : 52)) phent=$((elf_class == 64 ? 56 : 32))

    # The string table, and where each text is in it.
    local -A at=()
    local strings='' name pair
    add_string() { [ -n "${at[$1]+set}" ] || { at[$1]=$((${#strings} + 1)); strings+="$1"$'\n'; }; }
    add_string "$soname"
    for name in $needed $defines; do add_string "$name"; done
    for pair in $needs; do add_string "${pair%%:*}"; add_string "${pair#*:}"; done
    local strsz=$((${#strings} + 1))

    # The libraries of the needs, in order, with their versions.
    local -a need_files=()
    local -A need_versions=()
    for pair in $needs; do
        name=${pair%%:*}
        [ -n "${need_versions[$name]+set}" ] || need_files+=("$name")
        need_versions[$name]+="${pair#*:} "
    done
    local -a define_list
    read -r -a define_list <<<"$defines"

    local phnum=2
    [ "$fp_abi" = - ] || phnum=3
    local abiflags=$((header + phnum * phent))
    local dynamic=$((abiflags + (phnum == 3 ? 24 : 0)))
    local entries=$((4 + $(wc -w <<<"$needed")))
    [ ${#need_files[@]} = 0 ] || entries=$((entries + 2))
    [ ${#define_list[@]} = 0 ] || entries=$((entries + 2))
    local verneed=$((dynamic + entries * 2 * word))
    local verneed_size=$((16 * ${#need_files[@]} + 16 * $(wc -w <<<"$needs")))
    local verdef=$((verneed + verneed_size))
    local verdef_size=0
    [ ${#define_list[@]} = 0 ] || verdef_size=$((28 * (${#define_list[@]} + 1)))
    local strtab=$((verdef + verdef_size))
    local size=$((strtab + strsz))

    elf_bytes='\x7fELF'
    elf_put $((elf_class == 64 ? 2 : 1)) 1
    if [ "$elf_order" = msb ]; then elf_put 2 1; else elf_put 1 1; fi
    elf_put 1 1
    elf_put 0 9
    elf_put 3 2              # ET_DYN
    elf_put "$machine" 2
    elf_put 1 4              # EV_CURRENT
    elf_word 0               # entry
    elf_word "$header"       # program headers
    elf_word 0               # no section headers
    elf_put "$flags" 4
    elf_put "$header" 2
    elf_put "$phent" 2
    elf_put "$phnum" 2
    elf_put 0 6

    # program_header TYPE OFFSET SIZE FLAGS ALIGN (a loader maps a PT_LOAD
    # only when its alignment is a whole number of pages)
    program_header() {
        elf_put "$1" 4
        if [ "$elf_class" = 64 ]; then
            elf_put "$4" 4; elf_word "$2"; elf_word "$2"; elf_word "$2"; elf_word "$3"; elf_word "$3"; elf_word "$5"
        else
            elf_word "$2"; elf_word "$2"; elf_word "$2"; elf_word "$3"; elf_word "$3"; elf_put "$4" 4; elf_word "$5"
        fi
    }
    program_header 1 0 "$size" 4 65536
    program_header 2 "$dynamic" $((entries * 2 * word)) 6 "$word"
    [ "$phnum" = 2 ] || program_header $((0x70000003)) "$abiflags" 24 4 8
    if [ "$phnum" = 3 ]; then
        elf_put 0 2; elf_put $((elf_class == 64 ? 64 : 32)) 1; elf_put 2 1
        elf_put $((elf_class == 64 ? 2 : 1)) 1; elf_put $((elf_class == 64 ? 2 : 1)) 1
        elf_put 0 1; elf_put "$fp_abi" 1; elf_put 0 16
    fi

    for name in $needed; do elf_word 1; elf_word "${at[$name]}"; done
    elf_word 14; elf_word "${at[$soname]}"
    elf_word 5; elf_word "$strtab"
    elf_word 10; elf_word "$strsz"
    if [ ${#need_files[@]} != 0 ]; then
        elf_word $((0x6ffffffe)); elf_word "$verneed"
        elf_word $((0x6fffffff)); elf_word ${#need_files[@]}
    fi
    if [ ${#define_list[@]} != 0 ]; then
        elf_word $((0x6ffffffc)); elf_word "$verdef"
        elf_word $((0x6ffffffd)); elf_word $((${#define_list[@]} + 1))
    fi
    elf_word 0; elf_word 0

    local index=2 i count j version
    for ((i = 0; i < ${#need_files[@]}; i++)); do
        name=${need_files[i]}
        local -a versions
        read -r -a versions <<<"${need_versions[$name]}"
        count=${#versions[@]}
        elf_put 1 2; elf_put "$count" 2; elf_put "${at[$name]}" 4; elf_put 16 4
        elf_put $((i + 1 < ${#need_files[@]} ? 16 + 16 * count : 0)) 4
        for ((j = 0; j < count; j++)); do
            version=${versions[j]}
            elf_put "$(elf_hash "$version")" 4; elf_put 0 2; elf_put $((index++)) 2; elf_put "${at[$version]}" 4
            elf_put $((j + 1 < count ? 16 : 0)) 4
        done
    done
    if [ ${#define_list[@]} != 0 ]; then
        local -a all=("$soname" "${define_list[@]}")
        for ((i = 0; i < ${#all[@]}; i++)); do
            elf_put 1 2; elf_put $((i == 0 ? 1 : 0)) 2; elf_put $((i + 1)) 2; elf_put 1 2
            elf_put "$(elf_hash "${all[i]}")" 4; elf_put 20 4; elf_put $((i + 1 < ${#all[@]} ? 28 : 0)) 4
            elf_put "${at[${all[i]}]}" 4; elf_put 0 4
        done
    fi
    elf_put 0 1
    while IFS= read -r name; do [ -z "$name" ] || elf_text "$name"; done <<<"$strings"
    printf '%b' "$elf_bytes" >"$file"
}
