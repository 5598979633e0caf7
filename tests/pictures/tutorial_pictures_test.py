#!/usr/bin/env python3
"""Checks that the tutorial pictures fit the boxes that show them.

    tutorial_pictures_test.py ROOT

A picture box shows its picture at natural size from the top-left corner,
clipped (app/forms/tutorial_window_form.cpp gives the boxes' sizes), so
whatever a picture draws beyond the box is lost: that part must be plain
background. The hints lie on the step-two picture: the F10 hint's white text
needs a dark ground, the F11 hint's black text a light one. Reads the pictures
with ImageMagick; exits with 1 and says why when a picture does not fit.
"""
import os
import re
import subprocess
import sys


def control(form, name):
    """(x, y, w, h) of the control `name` in the form's source."""
    m = re.search(r'MakeControl\("%s",[^,]+,\s*"[^"]*",\s*(-?\d+),\s*(-?\d+),\s*(\d+),\s*(\d+)' % name, form)
    return tuple(int(v) for v in m.groups())


def stats(picture, x, y, w, h):
    """Mean and standard deviation (0..1) of the grey level of a region."""
    out = subprocess.run(["convert", picture, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                          "-colorspace", "Gray", "-format", "%[fx:mean] %[fx:standard_deviation]", "info:"],
                         check=True, capture_output=True, text=True).stdout.split()
    return float(out[0]), float(out[1])


def difference(picture, a, b):
    """Mean difference (0..1) between two regions of the same size."""
    crops = []
    for x, y, w, h in (a, b):
        crops += ["(", picture, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", ")"]
    out = subprocess.run(["convert"] + crops + ["-compose", "difference", "-composite", "-colorspace", "Gray",
                          "-format", "%[fx:mean]", "info:"], check=True, capture_output=True, text=True)
    return float(out.stdout)


def size(picture):
    out = subprocess.run(["identify", "-format", "%w %h", picture], check=True, capture_output=True, text=True)
    return tuple(int(v) for v in out.stdout.split())


def main():
    root = sys.argv[1]
    forms = os.path.join(root, "app", "forms")
    form = open(os.path.join(forms, "tutorial_window_form.cpp"), encoding="utf-8").read()
    failures = []
    boxes = (("tutorial_step_one.jpg", "图片框1"), ("tutorial_step_two.jpg", "图片框2"))
    for file, box in boxes:
        picture = os.path.join(forms, file)
        width, height = size(picture)
        _, _, box_w, box_h = control(form, box)
        # Below the box: plain background. Right of it: each row goes on as the
        # box's last column ends it.
        if height > box_h:
            _, spread = stats(picture, 0, box_h, width, height - box_h)
            if spread > 0.03:
                failures.append("%s draws something below what %s shows (spread %.3f)" % (file, box, spread))
        for column in range(box_w, width):
            change = difference(picture, (box_w - 1, 0, 1, box_h), (column, 0, 1, box_h))
            if change > 0.05:
                failures.append("%s draws something right of what %s shows (%.3f)" % (file, box, change))

    two = os.path.join(forms, "tutorial_step_two.jpg")
    # The hints' text rows, clipped to the box.
    for name, want_dark in (("透明标签2", True), ("透明标签1", False)):
        x, y, w, h = control(form, name)
        top = max(y, 0)
        mean, _ = stats(two, x, top, w, min(h - (top - y), 22))
        if want_dark and mean > 0.35:
            failures.append("the white F10 hint lies on a light ground (%.2f)" % mean)
        if not want_dark and mean < 0.8:
            failures.append("the black F11 hint lies on a dark or busy ground (%.2f)" % mean)

    for failure in failures:
        print("tutorial pictures: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
