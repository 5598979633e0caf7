#!/usr/bin/env bash
# Draws the two pictures of the tutorial window with ImageMagick and writes them
# as app/forms/tutorial_step_one.jpg (424x175) and tutorial_step_two.jpg
# (431x236). They are committed; run this only to change them.
#   scripts/make-tutorial-pictures.sh [output folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/app/forms}

# Some machines put a stand-in called convert ahead of ImageMagick's.
im=""
for c in ${CONVERT:-} magick convert /usr/bin/convert; do
  if command -v "$c" >/dev/null 2>&1 && "$c" -version 2>/dev/null | grep -q ImageMagick; then im=$c; break; fi
done
[ -n "$im" ] || { echo "make-tutorial-pictures: ImageMagick is needed" >&2; exit 1; }
cjk=WenQuanYi-Micro-Hei
latin=DejaVu-Sans

# Each picture box shows only the top of its picture (424x120 of step one,
# 430x145 of step two): every text, menu and arrow is drawn inside that part;
# the rest continues the background.

# Step one: a browser with a video page open; the address is selected, the
# address bar's context menu is open and its Copy entry is circled.
"$im" -size 424x175 xc:'#222222' \
  -fill '#dfe6ef' -stroke none -draw 'rectangle 0,0 423,20' \
  -fill white -stroke '#a9b7c9' -draw 'roundrectangle 8,3 150,20 4,4' \
  -font "$cjk" -pointsize 11 -fill '#333333' -stroke none -annotate +18+16 '优酷视频 - 视频播放页' \
  -fill '#f3f3f3' -draw 'rectangle 0,21 423,44' \
  -fill white -stroke '#8c9bb0' -draw 'rectangle 34,23 415,42' \
  -fill '#5a6b80' -stroke none -draw 'polygon 10,33 20,25 20,41' -draw 'polygon 30,33 20,25 20,41' \
  -fill '#3399ff' -stroke none -draw 'rectangle 38,26 339,40' \
  -font "$latin" -pointsize 11 -fill white -annotate +40+38 'http://v.youku.com/v_show/id_XNTQ2MzE4NzQ0.html' \
  -fill '#3a3a3a' -draw 'rectangle 0,45 423,47' \
  -fill '#fbfbfb' -stroke '#979797' -draw 'rectangle 120,40 218,117' \
  -font "$cjk" -pointsize 12 -stroke none -fill '#9a9a9a' -annotate +140+56 '撤销(U)' \
  -fill '#111111' -annotate +140+74 '剪切(T)' -annotate +140+92 '复制(C)' -annotate +140+110 '粘贴(P)' \
  -fill none -stroke '#e3161d' -strokewidth 3 -draw 'ellipse 168,87 40,11 0,360' \
  -fill '#e3161d' -stroke none -draw 'polygon 214,87 236,74 236,82 282,82 282,92 236,92 236,100' \
  -font "$cjk" -pointsize 19 -fill '#ffd400' -annotate +292+70 '第一步：' \
  -fill white -pointsize 17 -annotate +292+98 '复制视频地址' \
  -quality 90 "$out/tutorial_step_one.jpg"

# Step two: the program under a dark title bar, its search bar with the
# address box; the box's context menu is open and its Paste entry is circled.
# The form's F10 hint lies over the title bar (white on dark), its F11 hint over
# the clear strip at the top of the search bar (black on white).
"$im" -size 431x236 xc:'#111111' \
  -fill '#2b4f81' -stroke none -draw 'rectangle 0,0 430,27' \
  -font "$latin" -pointsize 12 -fill white -annotate +8+18 'Plimsar' \
  -fill white -stroke none -draw 'rectangle 0,28 430,79' \
  -font "$cjk" -pointsize 12 -fill black -annotate +5+70 '视频地址：' \
  -fill white -stroke '#7a7a7a' -draw 'rectangle 70,54 346,76' \
  -fill '#ffd8a8' -stroke '#e07b00' -strokewidth 1 -draw 'roundrectangle 352,52 426,77 4,4' \
  -stroke none -fill '#7a3d00' -pointsize 12 -annotate +365+70 '迷你播放' \
  -fill '#fbfbfb' -stroke '#979797' -draw 'rectangle 96,66 196,141' \
  -font "$cjk" -pointsize 12 -stroke none -fill '#9a9a9a' -annotate +116+82 '撤销(U)' \
  -annotate +116+100 '剪切(T)' -annotate +116+118 '复制(C)' \
  -fill '#111111' -annotate +116+136 '粘贴(P)' \
  -fill none -stroke '#e3161d' -strokewidth 3 -draw 'ellipse 144,131 40,10 0,360' \
  -fill '#e3161d' -stroke none -draw 'polygon 190,131 210,120 210,126 256,126 256,136 210,136 210,142' \
  -font "$cjk" -pointsize 19 -fill '#ffd400' -annotate +268+102 '第二步：' \
  -fill white -pointsize 15 -annotate +266+124 '粘贴刚才复制的' \
  -annotate +266+141 '视频地址' \
  -quality 90 "$out/tutorial_step_two.jpg"
