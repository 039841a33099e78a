"""Checks an archive the Office export wrote, with Python's own ZIP reader
and a byte-level walk of its headers: check_archive.py ARCHIVE NAME...

The names are the entries expected, in order (duplicates included); each
entry's content is checked against the file ARCHIVE.NAME-INDEX when it exists.
Exits 1 with one line per fault."""
import struct
import sys
import zipfile

faults = []


def fault(text):
    faults.append(text)


archive_path, expected = sys.argv[1], sys.argv[2:]
data = open(archive_path, "rb").read()

with zipfile.ZipFile(archive_path) as archive:
    infos = archive.infolist()
    if [info.filename for info in infos] != expected:
        fault("order: %r" % [info.filename for info in infos])
    if archive.comment:
        fault("archive comment %r" % archive.comment)
    for index, info in enumerate(infos):
        name = info.filename
        if name.endswith("/"):
            fault("directory entry %s" % name)
        if info.compress_type != zipfile.ZIP_DEFLATED:
            fault("%s: method %d" % (name, info.compress_type))
        if info.date_time != (1980, 1, 1, 0, 0, 0):
            fault("%s: date %r" % (name, info.date_time))
        if info.external_attr >> 16 != 0o100644:
            fault("%s: mode %o" % (name, info.external_attr >> 16))
        if info.create_system != 3:
            fault("%s: made by system %d" % (name, info.create_system))
        ascii_name = all(ord(c) < 128 for c in name)
        if bool(info.flag_bits & 0x800) == ascii_name:
            fault("%s: UTF-8 flag %d" % (name, info.flag_bits & 0x800))
        if info.comment or info.extra:
            fault("%s: comment %r extra %r" % (name, info.comment, info.extra))
        content = archive.open(info).read()  # checks the CRC
        try:
            wanted = open("%s.%d" % (archive_path, index), "rb").read()
            if content != wanted:
                fault("%s: content %r" % (name, content[:60]))
        except FileNotFoundError:
            pass
        # The local header must say what the central directory says.
        (signature, _version, flags, method, time, date, crc, compressed, size, name_length,
         extra_length) = struct.unpack_from("<IHHHHHIIIHH", data, info.header_offset)
        if signature != 0x04034B50:
            fault("%s: local signature %x" % (name, signature))
        if (flags, method, time, date, crc, compressed, size, extra_length) != (
                info.flag_bits, 8, 0, 0x21, info.CRC, info.compress_size, info.file_size, 0):
            fault("%s: local header %r" % (name, (flags, method, time, date, crc, compressed, size, extra_length)))
        local_name = data[info.header_offset + 30:info.header_offset + 30 + name_length]
        if local_name != name.encode("utf-8"):
            fault("%s: local name %r" % (name, local_name))

for line in faults:
    print(line)
sys.exit(1 if faults else 0)
