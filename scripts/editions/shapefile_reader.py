# Reads an Esri shapefile's points and polygons (.shp) and its attribute table (.dbf): the two record types
# and the dBase layout the offshore wind layers use, with the standard library only.
import struct

NULL, POINT, POLYGON = 0, 1, 5


def read_shapes(path):
    """The file's shapes in record order: (x, y) for a point, a list of rings of (x, y) for a polygon, None for a
    null shape."""
    data = path.read_bytes()
    if len(data) < 100 or struct.unpack(">i", data[:4])[0] != 9994:
        raise ValueError(f"{path.name} is not a shapefile.")
    shapes = []
    at = 100
    while at + 8 <= len(data):
        _, words = struct.unpack(">ii", data[at : at + 8])
        content = data[at + 8 : at + 8 + 2 * words]
        at += 8 + 2 * words
        (kind,) = struct.unpack("<i", content[:4])
        if kind == NULL:
            shapes.append(None)
        elif kind == POINT:
            shapes.append(struct.unpack("<2d", content[4:20]))
        elif kind == POLYGON:
            parts, points = struct.unpack("<2i", content[36:44])
            starts = list(struct.unpack(f"<{parts}i", content[44 : 44 + 4 * parts])) + [points]
            base = 44 + 4 * parts
            xy = struct.unpack(f"<{2 * points}d", content[base : base + 16 * points])
            coordinates = list(zip(xy[0::2], xy[1::2]))
            shapes.append([coordinates[starts[i] : starts[i + 1]] for i in range(parts)])
        else:
            raise ValueError(f"{path.name} holds shape type {kind}, which this reader does not read.")
    return shapes


def read_table(path, encoding="utf-8"):
    """The dBase table's records in order, each a dict of field name to its text, stripped; deleted records
    are kept as None so that positions match the shapes."""
    data = path.read_bytes()
    count, header, length = struct.unpack("<IHH", data[4:12])
    fields = []
    at = 32
    while data[at] != 0x0D:
        name = data[at : at + 11].split(b"\0")[0].decode("ascii")
        fields.append((name, data[at + 16]))
        at += 32
    records = []
    for index in range(count):
        row = data[header + index * length : header + (index + 1) * length]
        if row[:1] == b"*":
            records.append(None)
            continue
        record, offset = {}, 1
        for name, size in fields:
            record[name] = row[offset : offset + size].decode(encoding).strip()
            offset += size
        records.append(record)
    return records


def area_weighted_centroid(rings):
    """The centroid of a polygon's area on the longitude-latitude plane (holes, wound the other way, count
    negative), and its area in square degrees."""
    total = cx = cy = 0.0
    for ring in rings:
        for (x0, y0), (x1, y1) in zip(ring, ring[1:]):
            cross = x0 * y1 - x1 * y0
            total += cross
            cx += (x0 + x1) * cross
            cy += (y0 + y1) * cross
    if total == 0:
        xs = [x for ring in rings for x, _ in ring]
        ys = [y for ring in rings for _, y in ring]
        return (sum(xs) / len(xs), sum(ys) / len(ys)), 0.0
    return (cx / (3 * total), cy / (3 * total)), abs(total) / 2
