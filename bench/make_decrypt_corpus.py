#!/usr/bin/env python3
"""Makes the decrypt check's corpus: one folder per kind of file, each with
files from 100 bytes to a few MiB, made here with ordinary tools (python3,
gzip, zip, tar, gcc, ImageMagick's convert) from what any Debian system
holds (licence texts, translations, headers). Usage: make_decrypt_corpus.py DIR
"""
import gettext
import glob
import gzip as gzip_module
import io
import math
import os
import random
import shutil
import sqlite3
import struct
import subprocess
import sys
import wave
import zipfile
import zlib

SIZES = [100, 1000, 10_000, 100_000, 1_000_000, 4_000_000]
rng = random.Random(36)


def put(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def cut(data, size):
    """The data repeated to at least `size` bytes, then cut there."""
    if not data:
        return b""
    while len(data) < size:
        data += data
    return data[:size]


def english():
    parts = []
    for path in sorted(glob.glob("/usr/share/doc/*/copyright"))[:400]:
        try:
            parts.append(open(path, "rb").read().decode("ascii", "ignore"))
        except OSError:
            pass
    return "\n".join(parts)


def translations(lang):
    texts = []
    for path in sorted(glob.glob(f"/usr/share/locale/{lang}/LC_MESSAGES/*.mo")):
        try:
            with open(path, "rb") as f:
                catalog = gettext.GNUTranslations(f)._catalog
        except Exception:
            continue
        for key, value in catalog.items():
            if key and isinstance(value, str):
                texts.append(value)
    rng.shuffle(texts)
    return "\n".join(texts)


def text_kinds(out):
    en = english()
    for size in SIZES:
        put(f"{out}/text-en", f"{size}.txt", cut(en.encode("ascii"), size))
    for lang, codecs in [("fr", ["latin-1", "utf-8"]), ("de", ["utf-8", "cp1252"]), ("ru", ["koi8-r", "cp1251", "utf-8"]),
                         ("el", ["iso8859-7"]), ("ja", ["shift_jis", "euc-jp", "utf-8"]), ("zh_CN", ["gb2312", "utf-8"])]:
        text = translations(lang)
        for codec in codecs:
            data = text.encode(codec, "ignore")
            for size in SIZES:
                # Cut on a line end, so a multi-byte text is not cut in a character.
                piece = cut(data, size + 200)
                end = piece.rfind(b"\n", 0, size)
                put(f"{out}/text-{lang}-{codec}", f"{size}.txt", piece[:end + 1] if end > size // 2 else piece[:size])
    de = translations("de")
    for size in SIZES:
        put(f"{out}/text-utf16", f"{size}-bom.txt", cut(de.encode("utf-16"), size // 2 * 2))
        put(f"{out}/text-utf16", f"{size}-le.txt", cut(de.encode("utf-16-le"), size // 2 * 2))


def source_kinds(out):
    headers = b"".join(open(p, "rb").read() for p in sorted(glob.glob("/usr/include/*.h"))[:200])
    python = b"".join(open(p, "rb").read() for p in sorted(glob.glob(os.path.dirname(os.__file__) + "/*.py"))[:100])
    for size in SIZES:
        put(f"{out}/source-c", f"{size}.h", cut(headers, size))
        put(f"{out}/source-py", f"{size}.py", cut(python, size))


def html_kind(out):
    words = english().split()
    for size in SIZES:
        parts = ["<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Notes</title></head>\n<body>\n"]
        length = len(parts[0])
        while length < size:
            n = rng.randint(5, 60)
            start = rng.randrange(max(1, len(words) - n))
            tag = rng.choice(["p", "li", "h2", "td"])
            parts.append(f"<{tag} class=\"c{rng.randint(1, 9)}\">{' '.join(words[start:start + n])}</{tag}>\n")
            length += len(parts[-1])
        parts.append("</body>\n</html>\n")
        put(f"{out}/html", f"{size}.html", "".join(parts).encode()[:max(size, 100)])


def csv_kind(out):
    names = ["Smith", "Jones", "Garcia", "Müller", "Rossi", "Dubois", "Novak", "Kim", "Sato", "Silva"]
    for size in SIZES:
        rows = ["id,name,city,amount,date,flag"]
        i = 0
        length = len(rows[0]) + 1
        while length < size:
            i += 1
            rows.append(f"{i},{rng.choice(names)},{rng.choice(['Paris', 'Oslo', 'Lima', 'Kyiv', 'Pune'])},"
                        f"{rng.uniform(0, 10000):.2f},2024-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d},{rng.choice('YN')}")
            length += len(rows[-1]) + 1
        put(f"{out}/csv", f"{size}.csv", ("\n".join(rows) + "\n").encode()[:max(size, 100)])


def pdf_bytes(pages_text, compress):
    objects = []
    kids = []
    for i, text in enumerate(pages_text):
        lines = "".join(f"({t.replace('(', '').replace(')', '').replace(chr(92), '')}) Tj T* " for t in text.split("\n")[:60])
        stream = f"BT /F1 10 Tf 12 TL 50 780 Td {lines} ET".encode("latin-1", "ignore")
        if compress:
            stream = zlib.compress(stream)
        filt = "/Filter /FlateDecode " if compress else ""
        kids.append(4 + 2 * i)
        objects.append((4 + 2 * i, f"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> "
                                   f"/MediaBox [0 0 612 792] /Contents {5 + 2 * i} 0 R >>".encode()))
        objects.append((5 + 2 * i, f"<< /Length {len(stream)} {filt}>>\nstream\n".encode() + stream + b"\nendstream"))
    objects.insert(0, (3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"))
    objects.insert(0, (2, f"<< /Type /Pages /Kids [{' '.join(f'{k} 0 R' for k in kids)}] /Count {len(kids)} >>".encode()))
    objects.insert(0, (1, b"<< /Type /Catalog /Pages 2 0 R >>"))
    out = io.BytesIO()
    out.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number, body in objects:
        offsets[number] = out.tell()
        out.write(f"{number} 0 obj\n".encode() + body + b"\nendobj\n")
    xref = out.tell()
    out.write(f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode())
    for number in sorted(offsets):
        out.write(f"{offsets[number]:010d} 00000 n \n".encode())
    out.write(f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode())
    return out.getvalue()


def pdf_kind(out):
    text = english()
    for pages in [1, 3, 30, 300]:
        chunks = [text[i * 3000:(i + 1) * 3000] for i in range(pages)]
        put(f"{out}/pdf", f"{pages}-pages.pdf", pdf_bytes(chunks, True))
        put(f"{out}/pdf", f"{pages}-pages-plain.pdf", pdf_bytes(chunks, False))


def office_kind(out):
    text = english().split("\n")
    for paragraphs in [5, 50, 500, 5000]:
        body = "".join(f"<text:p>{t.replace('&', '&amp;').replace('<', '&lt;')}</text:p>" for t in text[:paragraphs])
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w") as z:
            z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
            z.writestr("content.xml", f"<?xml version=\"1.0\"?><office:document-content><office:body><office:text>"
                                      f"{body}</office:text></office:body></office:document-content>",
                       compress_type=zipfile.ZIP_DEFLATED)
            z.writestr("META-INF/manifest.xml", "<manifest/>", compress_type=zipfile.ZIP_DEFLATED)
        put(f"{out}/office", f"{paragraphs}.odt", buffer.getvalue())
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("[Content_Types].xml", "<Types/>")
            z.writestr("word/document.xml", f"<w:document><w:body>{body.replace('text:p', 'w:p')}</w:body></w:document>")
        put(f"{out}/office", f"{paragraphs}.docx", buffer.getvalue())


def picture(width, height, seed):
    """A PPM picture: gradients, discs and some noise, as a photo or drawing has."""
    r = random.Random(seed)
    discs = [(r.randrange(width), r.randrange(height), r.randint(5, width // 3 + 5), r.randrange(256), r.randrange(256),
              r.randrange(256)) for _ in range(8)]
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            red, green, blue = x * 255 // width, y * 255 // height, (x + y) * 127 // (width + height)
            for cx, cy, radius, dr, dg, db in discs:
                if (x - cx) ** 2 + (y - cy) ** 2 < radius * radius:
                    red, green, blue = dr, dg, db
            noise = r.randint(-6, 6)
            pixels += bytes(max(0, min(255, v + noise)) for v in (red, green, blue))
    return f"P6 {width} {height} 255\n".encode() + bytes(pixels)


def image_converter():
    """ImageMagick's convert: the first on the path that is ImageMagick, else the system's."""
    for candidate in [shutil.which("convert"), "/usr/bin/convert"]:
        if candidate and "ImageMagick" in subprocess.run([candidate, "-version"], capture_output=True,
                                                         text=True).stdout:
            return candidate
    sys.exit("ImageMagick's convert is needed: apt-get install imagemagick")


def image_kinds(out, tmp):
    convert = image_converter()
    for side in [8, 32, 128, 512, 1200]:
        ppm = os.path.join(tmp, f"p{side}.ppm")
        with open(ppm, "wb") as f:
            f.write(picture(side, side * 3 // 4 or 1, side))
        for kind, ext in [("png", "png"), ("jpeg", "jpg"), ("gif", "gif")]:
            os.makedirs(f"{out}/{kind}", exist_ok=True)
            subprocess.run([convert, ppm, f"{out}/{kind}/{side}.{ext}"], check=True)


def archive_kinds(out, tmp):
    text_files = sorted(glob.glob(f"{out}/text-en/*")) + sorted(glob.glob(f"{out}/source-c/*"))
    os.makedirs(f"{out}/gzip", exist_ok=True)
    for path in text_files:
        target = f"{out}/gzip/{os.path.basename(os.path.dirname(path))}-{os.path.basename(path)}.gz"
        with open(target, "wb") as f:
            subprocess.run(["gzip", "-c", path], stdout=f, check=True)
    os.makedirs(f"{out}/zip", exist_ok=True)
    os.makedirs(f"{out}/tar", exist_ok=True)
    for size in SIZES:
        chosen = [p for p in text_files if os.path.getsize(p) <= size] or text_files[:1]
        subprocess.run(["zip", "-q", "-j", f"{out}/zip/{size}.zip"] + chosen, check=True)
        subprocess.run(["tar", "-cf", f"{out}/tar/{size}.tar", "-C", "/"] + [p.lstrip("/") for p in chosen], check=True)


def elf_kind(out, tmp):
    os.makedirs(f"{out}/elf", exist_ok=True)
    source = os.path.join(tmp, "hello.c")
    with open(source, "w") as f:
        f.write("#include <stdio.h>\nint main(void) { puts(\"hello\"); return 0; }\n")
    subprocess.run(["gcc", "-Os", "-s", "-o", f"{out}/elf/hello", source], check=True)
    subprocess.run(["gcc", "-O0", "-g", "-o", f"{out}/elf/hello-debug", source], check=True)
    for program in ["/usr/bin/true", "/usr/bin/ls", "/usr/bin/tar", "/usr/bin/gzip"]:
        if os.path.exists(program):
            shutil.copyfile(program, f"{out}/elf/{os.path.basename(program)}")
    for library in sorted(glob.glob("/usr/lib/x86_64-linux-gnu/libz.so.*"))[:1]:
        shutil.copyfile(library, f"{out}/elf/libz.so")


def sqlite_kind(out):
    os.makedirs(f"{out}/sqlite", exist_ok=True)
    words = english().split()
    for rows in [1, 100, 3000, 30000]:
        path = f"{out}/sqlite/{rows}.db"
        if os.path.exists(path):
            os.remove(path)
        db = sqlite3.connect(path)
        db.execute("CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, body TEXT, amount REAL, stamp INTEGER)")
        db.execute("CREATE INDEX by_title ON notes(title)")
        db.executemany("INSERT INTO notes (title, body, amount, stamp) VALUES (?, ?, ?, ?)",
                       [(" ".join(rng.sample(words, 3)), " ".join(rng.sample(words, 20)), rng.uniform(0, 1e5),
                         1_700_000_000 + i) for i in range(rows)])
        db.commit()
        db.close()


def wav_kind(out):
    os.makedirs(f"{out}/wav", exist_ok=True)
    for seconds, rate, width, channels in [(0.001, 8000, 1, 1), (0.05, 8000, 1, 1), (0.5, 22050, 2, 1), (2, 44100, 2, 2),
                                           (20, 44100, 2, 2)]:
        frames = int(seconds * rate)
        data = bytearray()
        for i in range(frames):
            t = i / rate
            level = 0.4 * math.sin(2 * math.pi * 440 * t) + 0.2 * math.sin(2 * math.pi * 660 * t * (1 + t)) \
                + 0.05 * rng.uniform(-1, 1)
            for _ in range(channels):
                if width == 1:
                    data.append(int(128 + 127 * level))
                else:
                    data += struct.pack("<h", int(32767 * level))
        with wave.open(f"{out}/wav/{seconds}s-{rate}-{width * 8}bit-{channels}ch.wav", "wb") as w:
            w.setnchannels(channels)
            w.setsampwidth(width)
            w.setframerate(rate)
            w.writeframes(bytes(data))


def random_kind(out):
    for size in SIZES + [16384, 32768, 65536, 70000]:
        put(f"{out}/random", f"{size}.bin", os.urandom(size))


def main():
    out = sys.argv[1]
    tmp = os.path.join(out, ".work")
    os.makedirs(tmp, exist_ok=True)
    for make in [text_kinds, source_kinds, html_kind, csv_kind, pdf_kind, office_kind, sqlite_kind, wav_kind,
                 random_kind]:
        make(out)
    for make in [image_kinds, archive_kinds, elf_kind]:
        make(out, tmp)
    shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
