"""Seals and opens table files with libraries other than the ones the
application links (python3-argon2, python3-cryptography), so the test can
check both directions of the file format.

  independent_seal.py check
  independent_seal.py seal PASSWORD JSON_IN FILE_OUT MEMORY_KIB TIME_COST LANES
  independent_seal.py open PASSWORD FILE_IN JSON_OUT

Exit status 3, with the reason on standard error, when a module is missing;
"check" does nothing else, so the test can tell a missing module (a skip,
with the reason shown) from a file the other side cannot read (a failure).
"""
import os
import struct
import sys

try:
    from argon2.low_level import Type, hash_secret_raw
    from cryptography.hazmat.primitives.ciphers.aead import AESGCM
except ImportError as e:
    sys.stderr.write(f"missing module: {e}\n")
    sys.exit(3)


def derive(password, salt, memory, time_cost, lanes):
    return hash_secret_raw(secret=password, salt=salt, time_cost=time_cost, memory_cost=memory,
                           parallelism=lanes, hash_len=32, type=Type.ID, version=19)


def seal(password, json_in, file_out, memory, time_cost, lanes):
    with open(json_in, "rb") as f:
        plaintext = f.read()
    salt = os.urandom(16)
    nonce = os.urandom(12)
    header = struct.pack("<7sBIII", b"VQTABLE", 1, memory, time_cost, lanes) + salt + nonce
    assert len(header) == 48
    key = derive(password, salt, memory, time_cost, lanes)
    with open(file_out, "wb") as f:
        f.write(header + AESGCM(key).encrypt(nonce, plaintext, header))


def open_file(password, file_in, json_out):
    with open(file_in, "rb") as f:
        data = f.read()
    header = data[:48]
    magic, version, memory, time_cost, lanes = struct.unpack("<7sBIII", header[:20])
    assert magic == b"VQTABLE" and version == 1, "not a table file"
    key = derive(password, header[20:36], memory, time_cost, lanes)
    plaintext = AESGCM(key).decrypt(header[36:48], data[48:], header)
    with open(json_out, "wb") as f:
        f.write(plaintext)


def main():
    command = sys.argv[1]
    if command == "check":
        return
    password = os.fsencode(sys.argv[2])
    if command == "seal":
        seal(password, sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7]))
    elif command == "open":
        open_file(password, sys.argv[3], sys.argv[4])
    else:
        sys.exit(f"unknown command {command}")


main()
