#!/usr/bin/env python3
"""Validates JSON read on standard input against one of docs/schemas.

    validate_json.py SCHEMA SHAPE (--document | --lines)

SHAPE is one of the schema's $defs (run, event, journal, passLine): the output's
shape, so that an error names what is wrong rather than "valid under no shape".
--document: the whole input is one document; --lines: every line is one. Prints each
error with where it is and exits 1 if there is any; 2 if the input is not JSON.
"""
import json
import sys

import jsonschema


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("--document", "--lines"):
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    if sys.argv[2] not in schema["$defs"]:
        print(f"no shape {sys.argv[2]} in {sys.argv[1]}", file=sys.stderr)
        return 2
    # The whole schema, entered at the shape asked for.
    shape = dict(schema, oneOf=None)
    del shape["oneOf"]
    shape["$ref"] = "#/$defs/" + sys.argv[2]
    validator = jsonschema.Draft202012Validator(shape)
    text = sys.stdin.read()
    try:
        if sys.argv[3] == "--document":
            instances = [("document", json.loads(text))]
        else:
            instances = [(f"line {n}", json.loads(line))
                         for n, line in enumerate(text.splitlines(), 1) if line.strip()]
    except json.JSONDecodeError as error:
        print(f"not JSON: {error}", file=sys.stderr)
        return 2
    failed = False
    for where, instance in instances:
        if validator.is_valid(instance):
            continue
        failed = True
        # An event is a choice of kinds: the error of the kind that came closest.
        error = jsonschema.exceptions.best_match(validator.iter_errors(instance))
        while error.context:
            error = jsonschema.exceptions.best_match(error.context)
        path = "/".join(str(p) for p in error.absolute_path) or "(top)"
        print(f"{where}: {path}: {error.message}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
