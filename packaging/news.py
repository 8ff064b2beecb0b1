#!/usr/bin/env python3
"""The players' changelog, NEWS.md, in the forms the packages and the software centre read.

    news.py version NEWS.md
        prints the latest release's version
    news.py changelog NEWS.md --source NAME --maintainer "NAME <MAIL>" --version V OUT
        writes the Debian changelog of a package (every release, newest first); a version
        that NEWS.md does not have yet (a build between releases) gets an entry of its own
    news.py appstream NEWS.md METAINFO [--write]
        checks that the AppStream file's latest release is NEWS.md's latest, with the same
        date and items; --write puts it there instead

A release in NEWS.md is a heading "## VERSION (YYYY-MM-DD)" followed by items, each a line
starting with "- ".
"""

import argparse
import datetime
import html
import re
import sys
import textwrap
import xml.etree.ElementTree as ET

HEADING = re.compile(r"^## ([0-9]+(?:\.[0-9]+)*) \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)\s*$")


class Release:
    def __init__(self, version, date):
        self.version = version
        self.date = date
        self.items = []


def read_news(path):
    releases = []
    with open(path, encoding="utf-8") as news:
        for number, line in enumerate(news, 1):
            line = line.rstrip("\n")
            heading = HEADING.match(line)
            if heading:
                datetime.date.fromisoformat(heading.group(2))
                releases.append(Release(heading.group(1), heading.group(2)))
            elif line.startswith("## "):
                sys.exit("%s:%d: a release heading is \"## VERSION (YYYY-MM-DD)\"" % (path, number))
            elif releases and line.startswith("- "):
                releases[-1].items.append(line[2:].strip())
            elif releases and line.startswith("  ") and releases[-1].items:
                releases[-1].items[-1] += " " + line.strip()
    if not releases or not releases[0].items:
        sys.exit("%s: no release with items" % path)
    return releases


def debian_date(iso_date):
    day = datetime.datetime.fromisoformat(iso_date).replace(tzinfo=datetime.timezone.utc)
    return day.strftime("%a, %d %b %Y %H:%M:%S +0000")


def changelog_entry(source, version, items, maintainer, date):
    lines = ["%s (%s) unstable; urgency=medium" % (source, version), ""]
    for item in items:
        lines += textwrap.wrap(item, width=78, initial_indent="  * ", subsequent_indent="    ")
    lines += ["", " -- %s  %s" % (maintainer, debian_date(date)), ""]
    return "\n".join(lines) + "\n"


def write_changelog(args):
    releases = read_news(args.news)
    text = ""
    if args.version not in [release.version for release in releases]:
        text += changelog_entry(args.source, args.version,
                                ["A build between releases; see the project's history for its changes."],
                                args.maintainer, releases[0].date)
    for release in releases:
        text += changelog_entry(args.source, release.version, release.items, args.maintainer, release.date)
    with open(args.out, "w", encoding="utf-8") as out:
        out.write(text)


def words(text):
    return " ".join(text.split())


def release_xml(release, indent):
    pad = " " * indent
    items = "".join("%s      <li>%s</li>\n" % (pad, html.escape(item, quote=False)) for item in release.items)
    return ('%s<release version="%s" date="%s">\n%s  <description>\n%s    <ul>\n%s%s    </ul>\n%s  </description>\n'
            '%s</release>\n' % (pad, release.version, release.date, pad, pad, items, pad, pad, pad))


def appstream(args):
    latest = read_news(args.news)[0]
    with open(args.metainfo, encoding="utf-8") as metainfo:
        text = metainfo.read()
    releases = ET.fromstring(text).find("releases")
    first = releases.find("release") if releases is not None else None
    if args.write:
        opening = re.search(r"( *)<releases>\n", text)
        if not opening:
            sys.exit("%s: no <releases> element" % args.metainfo)
        indent = len(opening.group(1)) + 2
        if first is not None and first.get("version") == latest.version:
            # The latest release is rewritten in place; older ones stay.
            text = re.sub(r' *<release version="%s".*?</release>\n' % re.escape(latest.version),
                          lambda _: release_xml(latest, indent), text, count=1, flags=re.S)
        else:
            text = text[:opening.end()] + release_xml(latest, indent) + text[opening.end():]
        with open(args.metainfo, "w", encoding="utf-8") as metainfo:
            metainfo.write(text)
        return
    problems = []
    if first is None:
        problems.append("it has no release")
    else:
        if first.get("version") != latest.version:
            problems.append("its latest release is %s, NEWS.md's is %s" % (first.get("version"), latest.version))
        if first.get("date") != latest.date:
            problems.append("its latest release is dated %s, NEWS.md's %s" % (first.get("date"), latest.date))
        items = [words("".join(li.itertext())) for li in first.iter("li")]
        if items != [words(item) for item in latest.items]:
            problems.append("its latest release's items are not NEWS.md's:\n  %s\nand not:\n  %s"
                            % ("\n  ".join(items), "\n  ".join(latest.items)))
    if problems:
        sys.exit("%s does not carry NEWS.md's latest release: %s\n(packaging/news.py appstream NEWS.md %s --write "
                 "puts it there)" % (args.metainfo, "; ".join(problems), args.metainfo))
    print("%s carries release %s of %s" % (args.metainfo, latest.version, latest.date))


def main():
    parser = argparse.ArgumentParser(description="NEWS.md as a Debian changelog and an AppStream release.")
    commands = parser.add_subparsers(dest="command", required=True)
    version = commands.add_parser("version")
    version.add_argument("news")
    changelog = commands.add_parser("changelog")
    changelog.add_argument("news")
    changelog.add_argument("out")
    changelog.add_argument("--source", required=True)
    changelog.add_argument("--maintainer", required=True)
    changelog.add_argument("--version", required=True)
    metainfo = commands.add_parser("appstream")
    metainfo.add_argument("news")
    metainfo.add_argument("metainfo")
    metainfo.add_argument("--write", action="store_true")
    args = parser.parse_args()
    if args.command == "version":
        print(read_news(args.news)[0].version)
    elif args.command == "changelog":
        write_changelog(args)
    else:
        appstream(args)


if __name__ == "__main__":
    main()
