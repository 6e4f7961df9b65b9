#!/usr/bin/env python3
"""Helper of bench/read-render.sh.

  read_render.py generate DIR   write the benchmark projects and their SVGs
  read_render.py summary FILE   json.load a project and extract what the
                                search index takes from it (the baseline)
  read_render.py report JSON... print medians and ratios of hyperfine exports

The projects come from a fixed seed, so every run measures the same bytes.
"""
import json
import math
import os
import random
import re
import sys
import unicodedata

SEED = 28
FONT = "DejaVu Sans"
WORDS = ("quarterly numbers draft review launch pricing onboarding metrics "
         "roadmap hiring budget sketch notes final summary team goals").split()
PALETTE = ["#3a7bd5", "#ff7e5f", "#feb47b", "#2ecc71", "#8e44ad", "#f7b733",
           "#34495e", "#e74c3c", "#16a085", "#d35400", "#7f8c8d", "#222222"]


def layer(rng, page, i, parent):
    """One layer object and its SVG element (or None for a group)."""
    kind = rng.random()
    x = round(rng.uniform(0, 3800), 1)
    y = round(rng.uniform(0, 2800), 1)
    w = round(rng.uniform(20, 240), 1)
    h = round(rng.uniform(12, 160), 1)
    colour = rng.choice(PALETTE)
    node = {"id": f"{page}:{i}", "name": "", "type": "", "x": x, "y": y,
            "width": w, "height": h, "visible": True,
            "constraints": {"horizontal": "left", "vertical": "top"}}
    if parent is not None:
        node["parentId"] = parent
    svg = None
    if kind < 0.32:
        words = " ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 5)))
        size = rng.choice([9, 10, 11, 12, 14, 16, 18, 24])
        # Wide enough that the line does not wrap, so the SVG's single line
        # is the same drawing.
        w = round(len(words) * size * 0.7 + 8, 1)
        node.update(type="text", name=f"Text {i}", width=w, height=round(size * 1.3, 1),
                    text=words.capitalize(), fontFamily=FONT, fontSize=size, fill=colour)
        svg = (f'<text x="{x}" y="{round(y + size * 0.95, 2)}" font-family="{FONT}" '
               f'font-size="{size}" fill="{colour}">{words.capitalize()}</text>')
    elif kind < 0.62:
        radius = rng.choice([0, 0, 4, 8])
        node.update(type="rectangle", name=f"Rectangle {i}", fill=colour, radius=radius)
        rx = min(radius, w / 2, h / 2)
        svg = f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{colour}"/>'
    elif kind < 0.74:
        stroke = rng.choice(PALETTE)
        node.update(type="ellipse", name=f"Ellipse {i}", fill=colour, stroke=stroke, strokeWidth=2)
        svg = (f'<ellipse cx="{x + w / 2}" cy="{y + h / 2}" rx="{w / 2}" ry="{h / 2}" '
               f'fill="{colour}" stroke="{stroke}" stroke-width="2"/>')
    elif kind < 0.86:
        a, b = rng.sample(PALETTE, 2)
        node.update(type="rectangle", name=f"Gradient {i}",
                    paints=[{"type": "linear", "angle": 0, "visible": True,
                             "stops": [{"position": 0, "color": a}, {"position": 1, "color": b}]}])
        gid = f"g{page}-{i}"
        svg = (f'<linearGradient id="{gid}" x1="0" y1="0" x2="1" y2="0">'
               f'<stop offset="0" stop-color="{a}"/><stop offset="1" stop-color="{b}"/></linearGradient>'
               f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="url(#{gid})"/>')
    else:
        node.update(type="rectangle", name=f"Card {i}", fill="#ffffff",
                    strokes=[{"visible": True, "width": 1, "paint": {"color": colour}}])
        svg = (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="#ffffff" '
               f'stroke="{colour}" stroke-width="1"/>')
    return node, svg, (x, y, x + node["width"], y + node["height"])


def page(rng, index, count):
    nodes, elements = [], []
    box = [math.inf, math.inf, -math.inf, -math.inf]
    frame = None
    for i in range(count):
        # Every tenth layer opens a frame the next few layers sit in.
        parent = frame if frame is not None and i % 10 in (1, 2, 3) else None
        node, svg, (x0, y0, x1, y1) = layer(rng, index, i, parent)
        if i % 10 == 0:
            frame = node["id"]
        nodes.append(node)
        elements.append(svg)
        if parent is None:
            box = [min(box[0], x0), min(box[1], y0), max(box[2], x1), max(box[3], y1)]
    return ({"id": f"page-{index}", "name": f"Page {index + 1}",
             "background": {"visible": True, "color": "#f4f4f4"}, "nodes": nodes},
            elements, box)


def svg_document(elements, box):
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="{x0} {y0} {w} {h}"><rect x="{x0}" y="{y0}" width="{w}" height="{h}" '
            f'fill="#f4f4f4"/>' + "".join(elements) + "</svg>\n")


def project(name, pages):
    return {"format": "tessaron-ui", "version": 2, "id": f"bench-{name}", "name": name,
            "description": "Generated for the read and render benchmark",
            "workspace": "design", "updatedAt": "2026-01-02T03:04:05.678Z",
            "fileCover": {"pageId": "page-0"}, "pages": pages}


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, separators=(",", ":"), ensure_ascii=False)


def generate(folder):
    rng = random.Random(SEED)
    # Index: 170 pages of 1,000 layers.
    pages = [page(rng, p, 1000)[0] for p in range(170)]
    write_json(os.path.join(folder, "index.ixa"), project("Index", pages))
    # Thumbnail: one page of 20,000 layers and the same drawing as SVG.
    cover, elements, box = page(rng, 0, 20000)
    write_json(os.path.join(folder, "cover.ixa"), project("Cover", [cover]))
    with open(os.path.join(folder, "cover.svg"), "w", encoding="utf-8") as f:
        f.write(svg_document(elements, box))
    # Preview: 32 pages of 600 layers, each also as an SVG.
    deck = []
    for p in range(32):
        pg, elements, box = page(rng, p, 600)
        deck.append(pg)
        with open(os.path.join(folder, f"deck-{p:02d}.svg"), "w", encoding="utf-8") as f:
            f.write(svg_document(elements, box))
    write_json(os.path.join(folder, "deck.ixa"), project("Deck", deck))


_DROP = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]")


def clean(text, limit):
    return _DROP.sub("", text)[:limit]


def add_distinct(found, seen, value, count, length):
    """Appends a cleaned text once per canonical form, while there is room."""
    if isinstance(value, str) and value and len(found) < count:
        c = clean(value, length)
        k = unicodedata.normalize("NFC", c)
        if k not in seen:
            seen.add(k)
            found.append(c)


def summary(path):
    with open(path, "rb") as f:
        root = json.load(f)
    if (not isinstance(root, dict) or root.get("format") != "tessaron-ui"
            or root.get("version") not in (1, 2) or not isinstance(root.get("id"), str)
            or not isinstance(root.get("pages"), list)
            or not all(isinstance(p, dict) for p in root["pages"])):
        sys.exit(1)
    pages = root["pages"][:512]
    names, layers, fonts, text = [], [], [], []
    seen_layers, seen_fonts = set(), set()
    size = count = 0
    for p in pages:
        if isinstance(p.get("name"), str) and p["name"]:
            names.append(clean(p["name"], 512))
        nodes = p.get("nodes")
        if not isinstance(nodes, list) or not all(isinstance(n, dict) for n in nodes):
            continue
        count += len(nodes)
        for n in nodes:
            add_distinct(layers, seen_layers, n.get("name"), 1024, 512)
            if n.get("type") != "text":
                continue
            add_distinct(fonts, seen_fonts, n.get("fontFamily"), 64, 128)
            t = n.get("text")
            if size < 256000 and isinstance(t, str) and t:
                piece = clean(t, 256000 - size)
                size += len(piece.encode("utf-8")) + 1
                text.append(piece)
    out = {"title": clean(root.get("name", "") or "", 512), "pages": names, "layers": layers,
           "fonts": fonts, "count": count, "text": "\n".join(text) + "\n"}
    sys.stdout.write(json.dumps(out, ensure_ascii=False) + "\n")


def report(paths):
    """Each hyperfine export holds one comparison: ours first, then baselines."""
    for path in paths:
        with open(path) as f:
            results = json.load(f)["results"]
        ours = results[0]
        for other in results[1:]:
            print(f"  {ours['command']:<18} {ours['median']:.3f} s   "
                  f"{other['command']:<18} {other['median']:.3f} s   "
                  f"ratio {ours['median'] / other['median']:.2f}")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "generate":
        generate(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "summary":
        summary(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "report":
        report(sys.argv[2:])
    else:
        sys.exit(__doc__)
