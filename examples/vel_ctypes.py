#!/usr/bin/env python3
"""The installed codec from Python, through its C interface and ctypes.

    python3 vel_ctypes.py LIBVEL encode SHIFT GROUP LINE < text
    python3 vel_ctypes.py LIBVEL decode SHIFT < code

LIBVEL is the path of libvel.so (a build with BUILD_SHARED_LIBS=ON).
Prints the result and a line feed, as velpack and velunpack do.
"""
import ctypes
import sys


class EncoderSettings(ctypes.Structure):
    _fields_ = [("shift", ctypes.c_int64), ("group_size", ctypes.c_int64),
                ("line_size", ctypes.c_int64), ("kernel", ctypes.c_char_p)]


class DecoderSettings(ctypes.Structure):
    _fields_ = [("shift", ctypes.c_int64), ("kernel", ctypes.c_char_p)]


def load(path):
    vel = ctypes.CDLL(path)
    vel.vel_version.restype = ctypes.c_char_p
    vel.vel_kernel.restype = ctypes.c_char_p
    vel.vel_status_text.restype = ctypes.c_char_p
    vel.vel_status_text.argtypes = [ctypes.c_int]
    vel.vel_encoded_size_bound.restype = ctypes.c_uint64
    vel.vel_encoded_size_bound.argtypes = [ctypes.c_uint64, ctypes.POINTER(EncoderSettings)]
    vel.vel_decoded_size_bound.restype = ctypes.c_uint64
    vel.vel_decoded_size_bound.argtypes = [ctypes.c_uint64]
    for name, settings in (("vel_encode", EncoderSettings), ("vel_decode", DecoderSettings)):
        function = getattr(vel, name)
        function.restype = ctypes.c_int
        function.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(settings), ctypes.c_char_p,
                             ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t)]
    return vel


def code(vel, function, data, settings, room):
    out = ctypes.create_string_buffer(max(room, 1))
    written = ctypes.c_size_t(0)
    status = function(data, len(data), ctypes.byref(settings), out, room, ctypes.byref(written))
    if status != 0:
        raise RuntimeError(vel.vel_status_text(status).decode())
    return out.raw[:written.value]


def main(argv):
    vel = load(argv[1])
    data = sys.stdin.buffer.read()
    if argv[2] == "encode" and len(argv) == 6:
        settings = EncoderSettings(int(argv[3]), int(argv[4]), int(argv[5]), None)
        result = code(vel, vel.vel_encode, data, settings, vel.vel_encoded_size_bound(len(data), settings))
    elif argv[2] == "decode" and len(argv) == 4:
        settings = DecoderSettings(int(argv[3]), None)
        result = code(vel, vel.vel_decode, data, settings, vel.vel_decoded_size_bound(len(data)))
    else:
        sys.exit(__doc__)
    sys.stdout.buffer.write(result + b"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
