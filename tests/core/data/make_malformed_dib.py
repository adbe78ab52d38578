#!/usr/bin/env python3
"""Writes the malformed packed-DIB corpus into dib/: every block must be
refused with a message, never decoded, crashed on or over-read, whether its
pixels are looked for behind the header or in a block of their own."""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dib")
os.makedirs(here, exist_ok=True)


def dib(width=4, height=4, bits=24, compression=0, header=40, planes=1, used=0, data=b"\0" * 64):
    info = struct.pack("<IiiHHIIiiII", header, width, height, planes, bits, compression, 0, 0, 0, used, 0)
    return info + data


def fourcc(code):
    return struct.unpack("<I", code.encode("ascii"))[0]


files = {
    "short.dib": b"\x28\0\0\0" + b"\0" * 16,
    "header_size_small.dib": dib(header=12),
    "header_size_huge.dib": dib(header=0xFFFFFFF0),
    "zero_width.dib": dib(width=0),
    "negative_width.dib": dib(width=-4),
    "zero_height.dib": dib(height=0),
    "min_height.dib": dib(height=-2**31),
    "planes_zero.dib": dib(planes=0),
    "bits_7.dib": dib(bits=7),
    "bits_0.dib": dib(bits=0),
    "rle8.dib": dib(bits=8, compression=1, data=b"\0" * 1100),
    "rle4.dib": dib(bits=4, compression=2),
    "rle_1bit.dib": dib(bits=1, compression=1),
    "jpeg_inside.dib": dib(compression=4, data=b"\xff\xd8\xff" + b"\0" * 61),
    "png_inside.dib": dib(compression=5, data=b"\x89PNG" + b"\0" * 60),
    "unknown_fourcc.dib": dib(compression=fourcc("ABCD")),
    "yuy2_frame_short.dib": dib(width=100, height=100, bits=16, compression=fourcc("YUY2")),
    "i420_frame_short.dib": dib(width=64, height=64, bits=12, compression=fourcc("I420"), data=b"\x80" * 6000),
    "bitfields_24bit.dib": dib(compression=3, data=b"\xff" * 76),
    "bitfields_masks_cut.dib": dib(bits=16, compression=3, data=b"\0" * 8),
    "colours_too_many.dib": dib(bits=8, used=300, data=b"\0" * 2000),
    "table_truncated.dib": dib(bits=8, data=b"\x10" * 40),
    "rows_truncated.dib": dib(width=100, height=100, data=b"\x11" * 10),
    "absurd_size.dib": dib(width=200000, height=200000),
    # Sides whose padded product passes 64 bits.
    "size_overflow.dib": dib(width=0x6E6E6E0D, height=0x6E6E6E6E),
    "wide_one_bit.dib": dib(width=0x7FFFFFFF, height=1, bits=1),
    # A 32-bit row whose length passes 32 bits.
    "wide_32bit_row.dib": dib(width=1 << 27, height=1, bits=32),
}

for name, content in files.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(content)
