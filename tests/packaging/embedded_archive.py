"""The zip archives that lie whole inside a built file (a program or a
library of any of the three formats), found from their end records, as
the tool archive is embedded: byte for byte."""
import io
import struct
import zipfile

END = b"PK\x05\x06"


def embedded_zips(data):
    """Each zip archive inside DATA, as a ZipFile over its bytes."""
    found = []
    at = data.find(END)
    while at >= 0:
        if at + 22 <= len(data):
            cd_size, cd_offset, comment = struct.unpack_from("<IIH", data, at + 12)
            start, end = at - cd_size - cd_offset, at + 22 + comment
            if start >= 0 and end <= len(data) and data[start:start + 4] == b"PK\x03\x04":
                try:
                    found.append(zipfile.ZipFile(io.BytesIO(data[start:end])))
                except zipfile.BadZipFile:
                    pass
        at = data.find(END, at + 1)
    return found


def embedded_adb(path):
    """The adb (or adb.exe) of the one tool archive inside the file at PATH."""
    zips = embedded_zips(path.read_bytes())
    if len(zips) != 1:
        raise ValueError(f"{path}: {len(zips)} zip archives inside, not one")
    names = [n for n in zips[0].namelist() if n in ("adb", "adb.exe")]
    if len(names) != 1:
        raise ValueError(f"{path}: the tool archive holds {zips[0].namelist()}")
    return zips[0].read(names[0])
