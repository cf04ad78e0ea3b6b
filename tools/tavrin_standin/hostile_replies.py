"""Shapes of hostile replies that scripts ask for."""


def with_nested_member(data, depth):
    """A JSON object text with one more member, "nested", holding `depth`
    arrays each inside the next: a reply that a parser recursing once per
    level cannot survive. Any other text is left as it is."""
    text = data.rstrip()
    if not text.endswith(b"}"):
        return data
    nested = b"[" * depth + b"]" * depth
    separator = b"" if text[:-1].rstrip().endswith(b"{") else b","
    return text[:-1] + separator + b'"nested":' + nested + b"}"
