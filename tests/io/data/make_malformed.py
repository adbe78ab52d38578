#!/usr/bin/env python3
"""Writes the malformed-file corpus into malformed/: every file must end its
load with an error message, never a crash, a hang or an over-read. Files
named *_loads.* are damaged in ways the readers tolerate: they load."""
import os
import struct
import sys

sys.dont_write_bytecode = True  # the builders imported below leave no cache behind

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "malformed")
os.makedirs(here, exist_ok=True)


def bmp(width=4, height=4, bits=24, compression=0, header=40, used=0, data=b"", offset=None,
        file_size=None, image_size=None, palette=b""):
    info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression,
                       len(data) if image_size is None else image_size, 0, 0, used, 0)
    # Header sizes beyond 64 get zero padding (capped: the corpus stays small).
    info = (info + b"\0" * 64)[:header] if header <= 64 else info + b"\0" * min(header - 40, 4096)
    off = 14 + len(info) + len(palette) if offset is None else offset
    size = off + len(data) if file_size is None else file_size
    return b"BM" + struct.pack("<IIII", size, 0, off, 0)[:12] + info + palette + data


def tiff(pages, data=b"", link_last_to=None):
    """A little-endian TIFF: `data` right after the header, then one IFD per
    page (a list of (tag, type, values)); values of up to 4 bytes only."""
    out = bytearray(b"II*\0" + struct.pack("<I", 0) + data)
    if len(out) & 1:
        out += b"\0"
    link, first = 4, None
    for entries in pages:
        at = len(out)
        first = at if first is None else first
        struct.pack_into("<I", out, link, at)
        out += struct.pack("<H", len(entries))
        for tag, typ, values in sorted(entries):
            fmt = {3: "<H", 4: "<I"}[typ]
            field = b"".join(struct.pack(fmt, v) for v in values).ljust(4, b"\0")
            out += struct.pack("<HHI", tag, typ, len(values)) + field
        link = len(out)
        out += struct.pack("<I", 0)
    if link_last_to is not None:
        struct.pack_into("<I", out, link, first if link_last_to == "first" else link_last_to)
    return bytes(out)


def tiff_page(w, h, data_len, compression=1, samples=1, bits=8, photometric=1, extra=()):
    return [(256, 4, [w]), (257, 4, [h]), (258, 3, [bits]), (259, 3, [compression]), (262, 3, [photometric]),
            (273, 4, [8]), (277, 3, [samples]), (278, 4, [h]), (279, 4, [data_len])] + list(extra)


files = {
    "bmp_short_header.bmp": b"BM" + b"\0" * 18,
    "bmp_header_size_huge.bmp": bmp(header=0xFFFFFFF0)[:60],
    "bmp_zero_width.bmp": bmp(width=0, data=b"\0" * 64),
    "bmp_zero_height.bmp": bmp(height=0, data=b"\0" * 64),
    "bmp_negative_width.bmp": bmp(width=-4, data=b"\0" * 64),
    "bmp_min_height.bmp": bmp(height=-2**31, data=b"\0" * 64),
    "bmp_absurd_size.bmp": bmp(width=200000, height=200000, data=b"\0" * 64),
    "bmp_pixels_truncated.bmp": bmp(width=100, height=100, data=b"\x11" * 10),
    "bmp_offset_past_end.bmp": bmp(offset=1 << 30, data=b"\0" * 64),
    "bmp_unsupported_bits.bmp": bmp(bits=7, data=b"\0" * 64),
    "bmp_1bit_rle.bmp": bmp(bits=1, compression=1, data=b"\0" * 64, palette=b"\0" * 8),
    "bmp_jpeg_inside.bmp": bmp(compression=4, data=b"\xff\xd8\xff" + b"\0" * 61),
    "bmp_palette_truncated.bmp": bmp(bits=8, used=256, palette=b"\x10" * 40, data=b""),
    "bmp_rle8_truncated.bmp": bmp(bits=8, compression=1, palette=b"\0" * 1024, used=256,
                                   data=bytes([3, 1, 0, 5, 1, 2]), image_size=5000, file_size=0),
    # Found by scripts/fuzz.sh: sides whose padded product passes 64 bits.
    "bmp_fuzz_size_overflow.bmp": bmp(width=0x6E6E6E0D, height=0x6E6E6E6E, data=b"\0" * 64),
    "pnm_magic_only.ppm": b"P6",
    "pnm_zero_size.ppm": b"P6 0 0 255\n",
    "pnm_maxval_zero.pgm": b"P5 2 2 0\n\0\0\0\0",
    "pnm_maxval_above_16bit.ppm": b"P6 1 1 65536\n" + b"\0" * 6,
    "pnm_maxval_not_a_number.pgm": b"P5 1 1 x\n\0",
    # One byte a sample would fit; two bytes a sample (maxval above 255) do not.
    "pnm_raw16_truncated.ppm": b"P6 4 4 65535\n" + b"\x80" * 48,
    # Found by scripts/fuzz.sh: a plain sample so far above the maximum that
    # its scaled level overflowed (the file then ends early).
    "pnm_fuzz_sample_overflow.pgm": b"P2 2 1 1\n99999999999999999 ",
    "pnm_absurd_size.ppm": b"P6 99999999 99999999 255\n" + b"\0" * 32,
    "pnm_width_overflows.pbm": b"P4 4294967296 1\n" + b"\0" * 16,
    "pnm_raw_truncated.pgm": b"P5 10 10 255\n" + b"\x80" * 5,
    "pnm_raw_bits_truncated.pbm": b"P4 64 64\n" + b"\xAA" * 100,
    "pnm_plain_truncated.pgm": b"P2 3 3 255\n" + b"1 2 3 4 5 6 7 8",
    "pnm_plain_bits_truncated.pbm": b"P1 8 8\n" + b"0101" * 15,
    "pnm_unknown_magic.ppm": b"P9 2 2 255\n" + b"\0" * 12,
    "pnm_binary_junk.ppm": bytes(range(256)) * 2,
    # Two IFDs that link to each other, their pages without a size.
    "tiff_ifd_cycle.tif": tiff([[(259, 3, [1])], [(259, 3, [1])]], link_last_to="first"),
    "tiff_strip_truncated.tif": tiff([tiff_page(16, 16, 256)], data=b"\x40" * 20),
    # A literal run of 128 bytes with 3 behind it.
    "tiff_packbits_overrun.tif": tiff([tiff_page(200, 1, 4, compression=32773)], data=b"\x7f\x01\x02\x03"),
    # Clear, then code 300, which the reset table does not hold.
    "tiff_lzw_code_after_clear.tif": tiff([tiff_page(4, 1, 3, compression=5)], data=b"\x80\x4b\x00"),
    "tiff_huge_tile.tif": tiff([[(256, 4, [64]), (257, 4, [64]), (322, 4, [1 << 20]), (323, 4, [1 << 20]),
                                 (324, 4, [8]), (325, 4, [4])]], data=b"\0" * 4),
    "tiff_strip_offsets_past_end.tif": tiff([tiff_page(4, 4, 16, extra=[])[:5] + [(273, 4, [1 << 30])] +
                                             tiff_page(4, 4, 16)[6:]]),
    "tiff_bigtiff.tif": b"II+\0\x08\0\0\0" + b"\0" * 16,
    # Files whose picture is missing: a directory past the end, no directory
    # at all, strips or tiles too few or not given.
    "tiff_directory_past_end.tif": b"II*\0" + struct.pack("<I", 1 << 16) + b"\0" * 32,
    "tiff_no_page.tif": b"II*\0" + struct.pack("<I", 0) + b"\0" * 32,
    "tiff_strips_missing.tif": tiff([tiff_page(4, 4, 4)[:7] + [(278, 4, [1])] + tiff_page(4, 4, 4)[8:]],
                                    data=b"\x40" * 4),
    "tiff_no_strip_offsets.tif": tiff([[e for e in tiff_page(4, 4, 16) if e[0] != 273]], data=b"\x40" * 16),
    # Found by scripts/fuzz.sh: 16 million rows and no strips, refused before the rows are allocated.
    "tiff_fuzz_rows_without_strips.tif": tiff([[e for e in tiff_page(4, 1 << 24, 4, bits=1) if e[0] not in (273, 278)]
                                               + [(278, 4, [1])]], data=b"\x40" * 4),
    "tiff_tiles_missing.tif": tiff([[(256, 4, [32]), (257, 4, [32]), (258, 3, [8]), (262, 3, [1]), (322, 4, [16]),
                                     (323, 4, [16]), (324, 4, [8]), (325, 4, [256])]], data=b"\x40" * 256),
    # A JPEG with nothing but an EXIF block of 5 bytes.
    "jpeg_exif_5_bytes.jpg": b"\xff\xd8\xff\xe1\x00\x07Exif\0\xff\xd9",
}
# ---- GIF
def gif(table=b"\0\0\0\xff\xff\xff", size=(2, 1), frame_size=None, data=b"\x02\x02\xdc\x0a\x00",
        trailer=b";"):
    w, h = size
    bits = max((len(table) // 3).bit_length() - 1, 1)
    packed = 0x80 | (bits - 1) << 4 | (bits - 1) if table else 0
    fw, fh = frame_size or size
    return (b"GIF89a" + struct.pack("<HHBBB", w, h, packed, 0, 0) + table +
            b"," + struct.pack("<HHHHB", 0, 0, fw, fh, 0) + data + trailer)


files.update({
    "gif_truncated_header.gif": b"GIF89a\x02\x00",
    "gif_truncated_table.gif": gif()[:16],
    "gif_truncated_descriptor.gif": gif()[:24],
    "gif_code_size_0.gif": gif(data=b"\x00\x02\xdc\x0a\x00"),
    "gif_code_size_12.gif": gif(data=b"\x0c\x02\xdc\x0a\x00"),
    # Clear, a pixel, then a code past the table.
    "gif_code_past_table.gif": gif(data=b"\x02\x02\xcc\x01\x00"),
    # Clear, End, and bytes behind them.
    "gif_end_after_clear.gif": gif(data=b"\x02\x03\x2c\x55\x55\x00"),
    "gif_65535_square.gif": gif(size=(65535, 65535)),
    # No image descriptor: a screen (with and without its table), then the trailer.
    "gif_no_image.gif": gif()[:19] + b";",
    "gif_screen_and_trailer.gif": gif(table=b"")[:13] + b";",
    # Pixels 3 and 3 in a two-entry table read as its entry 0.
    "gif_index_past_table_loads.gif": gif(),
    "gif_no_table_loads.gif": gif(table=b""),
    # The sub-block promises 200 bytes; the file ends after 5.
    "gif_truncated_subblocks_loads.gif": gif(data=b"\x02\xc8\xdc\x0a\x00\x00\x00", trailer=b""),
})

# ---- PCX
def pcx(width=4, height=4, bits=8, planes=1, encoding=1, xmin=0, bpl=None, data=b"", tail=b""):
    if bpl is None:
        bpl = ((width * bits + 7) // 8 + 1) // 2 * 2 if width > 0 else 2
    h = struct.pack("<BBBBHHHHHH", 10, 5, encoding, bits, xmin, 0, (xmin + width - 1) & 0xFFFF,
                    (height - 1) & 0xFFFF, 72, 72)
    h += b"\0" * 48 + b"\0" + bytes([planes]) + struct.pack("<HH", bpl, 1)
    return h + b"\0" * (128 - len(h)) + data + tail


files.update({
    "pcx_right_before_left.pcx": pcx(width=-5, xmin=20, data=b"\0" * 64),
    "pcx_palette_inside_header.pcx": pcx(data=b"\0" * 200),
    "pcx_line_too_short.pcx": pcx(width=100, bpl=10, data=b"\0" * 2000),
    "pcx_runs_past_data.pcx": pcx(width=64, bits=4, data=b"\xC3\x01" * 8),
    "pcx_raw_truncated.pcx": pcx(width=64, planes=3, encoding=0, data=b"\x10" * 100),
    "pcx_two_planes.pcx": pcx(bits=8, planes=2, data=b"\0" * 64),
    "pcx_sixteen_bits.pcx": pcx(bits=16, data=b"\0" * 64),
    "pcx_bad_encoding.pcx": pcx(encoding=7, bits=4, data=b"\0" * 64),
    "pcx_absurd_size.pcx": pcx(width=65535, height=65535, planes=3, bpl=65535, data=b"\0" * 64),
    "pcx_header_only.pcx": pcx()[:100],
    # 148 bytes declaring 12000 x 12000 pixels: refused before anything is allocated.
    "pcx_size_past_data.pcx": pcx(width=12000, height=12000, bits=1, data=b"\xC1\x00" * 10),
})
# ---- end PCX

# ---- TGA
def tga(type=2, depth=24, width=4, height=4, cmap=0, first=0, length=0, entry=0, desc=0, idlen=0, data=b""):
    return struct.pack("<BBBHHBHHHHBB", idlen, cmap, type, first, length, entry, 0, 0, width, height,
                       depth, desc) + data


def tga_footer(offset):
    return struct.pack("<II", offset, 0) + b"TRUEVISION-XFILE.\0"


files.update({
    "tga_pixels_truncated.tga": tga(width=64, height=64, data=b"\x11" * 100),
    "tga_rle_truncated.tga": tga(type=10, width=64, height=64, data=b"\xff\x01\x02\x03" * 4),
    "tga_four_bits.tga": tga(type=1, depth=4, cmap=1, length=16, entry=24, data=b"\0" * 48 + b"\0" * 32),
    "tga_rle_one_bit.tga": tga(type=11, depth=1, width=16, height=2, data=b"\x81\x00" * 4),
    "tga_map_truncated.tga": tga(type=1, depth=8, cmap=1, length=300, entry=24, data=b"\0" * 90),
    "tga_odd_map_entries.tga": tga(type=1, depth=8, cmap=1, length=255, entry=17, data=b"\0" * 40),
    # Found by scripts/fuzz.sh: map entries of 255 bits (32 bytes each).
    "tga_fuzz_wide_map_entries.tga": tga(type=1, depth=8, cmap=1, length=4, entry=255, data=b"\x07" * 140),
    "tga_id_truncated.tga": tga(idlen=200, data=b"id"),
    "tga_absurd_size.tga": tga(width=65535, height=65535, depth=32, data=b"\0" * 64),
    "tga_zero_width.tga": tga(width=0, data=b"\0" * 64),
    "tga_extension_past_end.tga": tga(width=64, height=64, data=b"\0" * 2) + tga_footer(0xFFFFFFF0),
    # 30 bytes declaring 12000 x 12000 pixels, raw and run-length coded.
    "tga_size_past_data.tga": tga(width=12000, height=12000, data=b"\0" * 12),
    "tga_rle_size_past_data.tga": tga(type=10, width=12000, height=12000, data=b"\xff\0\0\0" * 3),
})
# ---- end TGA

# ---- CCITT
def fax_bits(text):
    """Bits written as text ("0011 0101"), packed first bit first."""
    bits = text.replace(" ", "")
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def fax_page(w, h, compression, data, t4=0):
    return tiff([tiff_page(w, h, len(data), compression=compression, bits=1, photometric=0,
                           extra=[(292, 4, [t4])])], data=data)


files.update({
    # Horizontal mode, a white run of 2, then the data end.
    "ccitt_g4_truncated.tif": fax_page(64, 3, 4, fax_bits("001 0111")),
    "ccitt_mh_truncated.tif": fax_page(64, 20, 2, b"\xff" * 4),
    "ccitt_g3_2d_garbage.tif": fax_page(100, 50, 3, bytes([0xA5, 0x00, 0x3C, 0x81, 0x7E]), t4=1),
    "ccitt_g3_garbage.tif": fax_page(100, 50, 3, bytes(range(7, 250, 13))),
    # Runs of 2 and 12 pixels on rows of 8: cut at the row's end, the page loads.
    "ccitt_runs_past_row_loads.tif": fax_page(8, 2, 4, fax_bits("001 0111 0000111 11")),
})
# ---- end CCITT

# ---- ICO and CUR
def icon(type=1, entries=None, images=None):
    """An icon file: `entries` are (width, height, colours, planes, bits, size, offset) with offset None
    meaning behind the directory and the earlier images; `images` their data."""
    entries = entries or []
    images = images or []
    out = struct.pack("<HHH", 0, type, len(entries))
    at = 6 + 16 * len(entries)
    for (w, h, colours, planes, bits, size, offset), data in zip(entries, images + [b""] * len(entries)):
        out += struct.pack("<BBBBHHII", w, h, colours, 0, planes, bits, len(data) if size is None else size,
                           at if offset is None else offset)
        at += len(data)
    return out + b"".join(images)


def icon_image(width=4, height=8, bits=8, data=b""):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 0, 0, 0, 0) + data


files.update({
    "ico_rows_truncated.ico": icon(entries=[(4, 4, 0, 1, 8, None, None)],
                                   images=[icon_image(data=b"\0" * 1024 + b"\1" * 10)]),
    "ico_offset_past_end.ico": icon(entries=[(4, 4, 0, 1, 8, 100, 1 << 20)]) + b"\0" * 16,
    "ico_absurd_size.ico": icon(entries=[(0, 0, 0, 1, 24, None, None)],
                                images=[icon_image(200000, 400000, 24, b"\0" * 64)]),
    "ico_no_depth.ico": icon(entries=[(4, 4, 0, 1, 0, None, None)], images=[icon_image(bits=0, data=b"\0" * 64)]),
    "ico_three_bits.ico": icon(entries=[(4, 4, 0, 1, 3, None, None)], images=[icon_image(bits=3, data=b"\0" * 64)]),
    "ico_header_truncated.ico": icon(entries=[(4, 4, 0, 1, 8, 40, None)], images=[icon_image()[:20]]),
    "ico_png_entry_broken.ico": icon(entries=[(0, 0, 0, 1, 32, None, None)],
                                     images=[b"\x89PNG\r\n\x1a\n" + b"\0" * 40]),
    "cur_table_truncated.cur": icon(2, entries=[(4, 4, 255, 3, 5, None, None)],
                                    images=[icon_image(data=b"\0" * 100)]),
    "cur_rows_truncated.cur": icon(2, entries=[(32, 32, 2, 3, 5, None, None)],
                                   images=[icon_image(32, 64, 1, b"\0" * 8 + b"\0" * 100)]),
})
# ---- end ICO and CUR

# ---- AVI
def riff_chunk(cid, data, size=None):
    return cid + struct.pack("<I", len(data) if size is None else size) + data + (b"\0" if len(data) & 1 else b"")


def riff_list(kind, *chunks, size=None):
    body = kind + b"".join(chunks)
    return riff_chunk(b"LIST", body, size)


def avi(width=4, height=2, bits=24, compression=b"\0\0\0\0", palette=b"", frames=(b"\x40" * 24,) * 2,
        kind=b"vids", index=True, strh_size=56, length=None, changes=None):
    """One video stream of 40-byte DIB frames ("00db"), with an index counting from "movi";
    `changes` maps a frame number to the palette change ("00pc") put before it."""
    strh = kind + b"DIB " + struct.pack("<IIIIIII", 0, 0, 0, 1, 25, 0,
                                        len(frames) if length is None else length) + b"\0" * 20
    strf = struct.pack("<IiiHH", 40, width, height, 1, bits) + compression + b"\0" * 20 + palette
    hdrl = riff_list(b"hdrl", riff_chunk(b"avih", struct.pack("<I", 40000) + b"\0" * 52),
                     riff_list(b"strl", riff_chunk(b"strh", strh, size=strh_size), riff_chunk(b"strf", strf)))
    movi, idx = b"movi", b""
    for k, f in enumerate(frames):
        if changes and k in changes:
            idx += b"00pc" + struct.pack("<III", 0x100, len(movi), len(changes[k]))
            movi += riff_chunk(b"00pc", changes[k])
        idx += b"00db" + struct.pack("<III", 0x10, len(movi), len(f))
        movi += riff_chunk(b"00db", f)
    body = b"AVI " + hdrl + riff_chunk(b"LIST", movi) + (riff_chunk(b"idx1", idx) if index else b"")
    return riff_chunk(b"RIFF", body)


files.update({
    "avi_riff_only.avi": riff_chunk(b"RIFF", b"AVI "),
    "avi_riff_size_short.avi": b"RIFF\2\0\0\0AVI ",
    "avi_stream_header_past_list.avi": avi(strh_size=0x7FFFFFF0),
    "avi_no_video_stream.avi": avi(kind=b"auds"),
    "avi_codec_refused.avi": avi(compression=b"XVID"),
    "avi_zero_height.avi": avi(height=0),
    "avi_absurd_size.avi": avi(width=0x40000000, height=0x40000000),
    "avi_index_past_end.avi": avi()[:-4] + struct.pack("<I", 0x7FFFFFFF),
    "avi_index_points_past_end.avi": avi()[:-8] + struct.pack("<II", 0x7FFFFFF0, 24),
    "avi_frame_short.avi": avi(frames=(b"\x40" * 24, b"\x40" * 7)),
    "avi_palette_missing.avi": avi(bits=8, frames=(b"\x01" * 8,)),
    "avi_bits_unsupported.avi": avi(bits=7),
    "avi_yuv_frame_short.avi": avi(bits=16, compression=b"YUY2", frames=(b"\x80" * 3,)),
    "avi_mjpeg_not_jpeg.avi": avi(compression=b"MJPG", frames=(b"\xff\xd8\xff\xc4\xff\xff" + b"\0" * 20,)),
    "avi_mjpeg_cut.avi": avi(compression=b"MJPG", frames=(b"\xff\xd8\xff\xe0\x00\x10JFIF\0",), index=False)[:-3],
    "avi_all_frames_dropped.avi": avi(frames=(b"", b"")),
    # Palette changes of a 4-bit stream: entries beyond the palette, fewer
    # entries than counted, and no head.
    "avi_palette_change_past_palette.avi": avi(bits=4, palette=b"\0" * 64, frames=(b"\x11" * 8,) * 2,
                                               changes={1: bytes([12, 8, 0, 0]) + b"\xff" * 32}),
    "avi_palette_change_short.avi": avi(bits=4, palette=b"\0" * 64, frames=(b"\x11" * 8,) * 2,
                                        changes={1: bytes([0, 0, 0, 0]) + b"\xff" * 60}),
    "avi_palette_change_no_head.avi": avi(bits=4, palette=b"\0" * 64, frames=(b"\x11" * 8,) * 2,
                                          changes={1: b"\1"}),
})
# ---- end AVI

# ---- JPEG-2000
def j2k(width=4, height=4, comps=((8, 1, 1),), body=None, tail=b"\xff\xd9", tile=None):
    """A code stream: SIZ with (precision, XRsiz, YRsiz) per component, COD and QCD for no
    decomposition, tiles of `tile` (width, height; default: one tile), the first of `body`
    (default: no data)."""
    tw, th = tile or (width, height)
    siz = struct.pack(">HIIIIIIIIH", 0, width, height, 0, 0, tw, th, 0, 0, len(comps))
    siz += b"".join(struct.pack(">BBB", p - 1, dx, dy) for p, dx, dy in comps)
    cod = struct.pack(">BBHBBBBBB", 0, 0, 1, 0, 0, 4, 4, 0, 1)
    qcd = struct.pack(">BB", 0x40, 0x40)
    out = b"\xff\x4f" + b"\xff\x51" + struct.pack(">H", 2 + len(siz)) + siz
    out += b"\xff\x52" + struct.pack(">H", 2 + len(cod)) + cod + b"\xff\x5c" + struct.pack(">H", 2 + len(qcd)) + qcd
    if body is not None:
        out += b"\xff\x90" + struct.pack(">HHIBB", 10, 0, 0, 0, 1) + b"\xff\x93" + body
    return out + tail


def jp2_box(kind, body, length=None):
    return struct.pack(">I", 8 + len(body) if length is None else length) + kind + body


JP2_SIGNATURE = jp2_box(b"jP  ", b"\x0d\x0a\x87\x0a")

files.update({
    "j2k_absurd_size.j2k": j2k(width=100000, height=100000, comps=((8, 1, 1),) * 3, body=b"\0" * 8),
    "j2k_empty_tile.j2k": j2k(width=8, height=8, body=b""),
    # The library takes damaged tile data as far as it goes.
    "j2k_garbage_tile_loads.j2k": j2k(width=8, height=8, body=b"\x12\x34" * 20),
    "j2k_header_truncated.j2k": j2k()[:20],
    "j2k_zero_subsampling.j2k": j2k(comps=((8, 0, 1),)),
    "j2k_precision_39.j2k": j2k(comps=((39, 1, 1),)),
    "j2k_cod_marker_damaged.j2k": j2k()[:-2].replace(b"\xff\x52", b"\xff\x00", 1),
    # 6 KB declaring 139 x 3,080,283 pixels in 33,850 tiles; more tiles than
    # a code stream numbers; in a JP2 box.
    "j2k_tiles_past_end.j2k": j2k(width=139, height=3080283, tile=(139, 91), body=b"\0" * 6000),
    "j2k_tiles_beyond_numbering.j2k": j2k(width=70000, height=2, tile=(1, 1), body=b"\0" * 16),
    "jp2_tiles_past_end.jp2": JP2_SIGNATURE + jp2_box(b"ftyp", b"jp2 \0\0\0\0jp2 ")
        + jp2_box(b"jp2c", j2k(width=4000, height=4000, tile=(40, 40), body=b"\0" * 100)),
    "jp2_signature_only.jp2": JP2_SIGNATURE,
    "jp2_box_past_end.jp2": JP2_SIGNATURE + jp2_box(b"ftyp", b"jp2 \0\0\0\0jp2 ", 1 << 30),
    "jp2_no_header_box.jp2": JP2_SIGNATURE + jp2_box(b"ftyp", b"jp2 \0\0\0\0jp2 ") + jp2_box(b"jp2c", j2k()),
})
# ---- end JPEG-2000
# ---- metafiles
from metafile_records import SRCCOPY, Emf, Wmf, dib24, longs, words  # noqa: E402


def wmf():
    return Wmf(box=(0, 0, 40, 30), inch=96, objects=4)


def emf(handles=4):
    return Emf(frame=(0, 0, 1058, 794), handles=handles)


def wmf_cut(data, n):
    return data[:len(data) - n]


_dib = dib24(2, 2, [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF])
_big_dib = dib24(2, 2, [0] * 4)[:4] + struct.pack("<ii", 5000, 5000) + dib24(2, 2, [0] * 4)[12:]
files.update({
    "wmf_record_past_end.wmf": wmf_cut(wmf().rec("RECTANGLE", 20, 20, 0, 0).build(), 10),
    "wmf_record_size_zero.wmf": wmf().raw(0x041B, words(1, 2, 3, 4)).build()[:40] + b"\0\0\0\0\x1b\x04" + b"\0" * 8,
    "wmf_polygon_count_past_record.wmf": wmf().rec("POLYGON", 30000, 1, 1, 2, 2).build(),
    "wmf_polypolygon_counts_past_points.wmf": wmf().rec("POLYPOLYGON", 2, 3, 60000, 1, 1, 2, 2, 3, 3).build(),
    "wmf_object_past_table.wmf": wmf().rec("SELECTOBJECT", 300).build(),
    "wmf_deleted_object_selected.wmf":
        wmf().rec("CREATEBRUSHINDIRECT", 0, 0xFF, 0, 0).rec("DELETEOBJECT", 0).rec("SELECTOBJECT", 0).build(),
    "wmf_object_table_full.wmf": Wmf(box=(0, 0, 40, 30), objects=1).rec("CREATEPENINDIRECT", 0, 1, 0, 0, 0)
        .rec("CREATEPENINDIRECT", 0, 1, 0, 0, 0).build(),
    "wmf_dib_larger_than_record.wmf": wmf().raw("STRETCHDIB", longs(SRCCOPY) + words(0, 2, 2, 0, 0, 20, 20, 0, 0)
                                               + _big_dib).build(),
    "wmf_region_scans_past_record.wmf": wmf().raw("CREATEREGION", words(0, 6, 0, 0, 0, 200, 4, 0, 0, 9, 9)).build(),
    "wmf_text_past_record.wmf": wmf().raw("TEXTOUT", words(500) + b"abc").build(),
    "wmf_flood_fill.wmf": wmf().rec("FLOODFILL", 0, 0, 5, 5).build(),
    "wmf_empty_box.wmf": Wmf(box=(0, 0, 40, 0)).rec("RECTANGLE", 20, 20, 0, 0).build(),
    "wmf_plain_without_window.wmf": Wmf().rec("RECTANGLE", 20, 20, 0, 0).build(),
    "wmf_saved_states_without_end.wmf": wmf().raw(0x001E).build()[:-6] + b"".join(
        struct.pack("<IH", 3, 0x001E) for _ in range(5000)),
    "wmf_restore_unsaved_loads.wmf": wmf().rec("RESTOREDC", 0xFFF0).rec("RECTANGLE", 20, 20, 0, 0).build(),
    "wmf_no_end_record_loads.wmf": wmf().rec("RECTANGLE", 20, 20, 0, 0).build(eof=False),
    "emf_record_size_small.emf": emf().build()[:88] + struct.pack("<II", 43, 4) + b"\0" * 16,
    "emf_record_past_end.emf": emf().rec("RECTANGLE", 0, 0, 5, 5).build()[:-24],
    "emf_no_reference_device.emf": Emf(frame=(0, 0, 1058, 794), millimetres=(0, 0)).build(),
    "emf_empty_frame.emf": Emf(frame=(0, 0, 0, 794)).rec("RECTANGLE", 0, 0, 5, 5).build(),
    "emf_handle_past_table.emf": emf().rec("CREATEPEN", 70000, 0, 1, 0, 0xFF).build(),
    "emf_points_past_record.emf": emf().bounded("POLYGON", 0x40000000, 1, 1).build(),
    "emf_polygon_counts_past_points.emf": emf().bounded("POLYPOLYGON", 2, 4, 3, 0x7FFFFFFF, 1, 1, 2, 2, 3, 3, 4, 4).build(),
    "emf_dib_offset_past_record.emf":
        emf().bounded("STRETCHDIBITS", 0, 0, 0, 0, 2, 2, 0x7FFFFFF0, 40, 80, 16, 0, SRCCOPY, 5, 5).build(),
    "emf_dib_header_lies.emf": emf().raw("STRETCHDIBITS", b"\0" * 16 + longs(0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, SRCCOPY,
                                                                           5, 5) + _big_dib).build(),
    "emf_text_offset_past_record.emf": emf().bounded("EXTTEXTOUTW", 1, 0, 0, 5, 5, 100, 0xFFFFFF00, 0, 0, 0, 0, 0, 0).build(),
    "emf_nan_transform.emf": emf().raw("SETWORLDTRANSFORM", struct.pack("<6I", 0x7FC00000, 0, 0, 0x3F800000, 0, 0)).build(),
    "emf_huge_transform_loads.emf": emf().raw("SETWORLDTRANSFORM", struct.pack("<6f", 3e38, 0, 0, 3e38, 0, 0))
        .xform("MODIFYWORLDTRANSFORM", (3e38, 0, 0, 3e38, 0, 0), 2).rec("RECTANGLE", 0, 0, 5, 5).build(),
    "emf_region_count_past_data.emf": emf().rec("EXTSELECTCLIPRGN", 48, 5, 32, 1, 0x10000000, 16, 0, 0, 1, 1, 0, 0, 1, 1)
        .build(),
    "emf_unknown_stock_object.emf": emf().rec("SELECTOBJECT", 0x80000040).build(),
    "emf_plgblt.emf": emf().bounded("PLGBLT", 0, 0, 0, 0).build(),
    "emf_restore_unsaved_loads.emf": emf().rec("RESTOREDC", 0xFFFFFF00).rec("RECTANGLE", 0, 0, 5, 5).build(),
})
# ---- end metafiles

for name, data in files.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
print(f"{len(files)} files in {here}")
