// The plug-in's version and build id as ELF notes in the section
// .note.qz.version, so that `readelf -n` and qz-host can tell which build a
// file is without loading it. Each note is the standard record: the sizes of
// name and description and the type, as 4-byte words, then the name "QZ" and
// the description, each padded to 4 bytes:
//   type 1  the version, QZ_NOTE_VERSION ("1.0.0~dev.12.g0123456789ab")
//   type 2  the build id, QZ_NOTE_BUILD_ID (the commit, "0123456789ab-dirty")
// The section is allocated, so a loader's note segment covers it and
// --gc-sections keeps it; nothing refers to it.

#if !defined(QZ_NOTE_VERSION) || !defined(QZ_NOTE_BUILD_ID)
#error "QZ_NOTE_VERSION and QZ_NOTE_BUILD_ID must be defined"
#endif

#define QZ_NOTE(type, text)    \
    ".balign 4\n"              \
    ".long 3, 2f - 1f, " #type \
    "\n"                       \
    ".asciz \"QZ\"\n"          \
    ".balign 4\n"              \
    "1: .asciz \"" text        \
    "\"\n"                     \
    "2: .balign 4\n"

asm(".pushsection .note.qz.version, \"a\", %note\n" QZ_NOTE(1, QZ_NOTE_VERSION)
        QZ_NOTE(2, QZ_NOTE_BUILD_ID) ".popsection\n");
