"""Parses Markdown with markdown-it (CommonMark) and prints the blocks as JSON: headings with
their level and text, list items with their text, paragraphs with their text."""
import json
import sys

from markdown_it import MarkdownIt

with open(sys.argv[1], encoding="utf-8") as f:
    tokens = MarkdownIt("commonmark").parse(f.read())
out = []
context = []
for i, t in enumerate(tokens):
    if t.type.endswith("_open") and t.type != "inline":
        context.append(t.type[: -len("_open")])
    elif t.type.endswith("_close"):
        context.pop()
    elif t.type == "inline":
        text = "".join(c.content if c.type in ("text", "code_inline") else "\n" if c.type in ("softbreak", "hardbreak") else "" for c in t.children)
        strong = [t.children[j + 1].content for j, c in enumerate(t.children) if c.type == "strong_open"]
        kind = "heading" if context and context[-1] == "heading" else ("item" if "list_item" in context else "paragraph")
        entry = {"kind": kind, "text": text, "strong": strong}
        if kind == "heading":
            entry["level"] = int(tokens[i - 1].tag[1])
        out.append(entry)
    elif t.type in ("code_block", "fence", "hr", "html_block"):
        out.append({"kind": t.type, "text": t.content})
print(json.dumps(out, ensure_ascii=False))
