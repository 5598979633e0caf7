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

# Step one: a browser with a video page open; the address is selected, the
# address bar's context menu is open and its Copy entry is circled.
"$im" -size 424x175 xc:'#f3f3f3' \
  -fill '#dfe6ef' -stroke none -draw 'rectangle 0,0 423,24' \
  -fill white -stroke '#a9b7c9' -draw 'roundrectangle 8,4 150,24 4,4' \
  -font "$cjk" -pointsize 11 -fill '#333333' -stroke none -annotate +18+19 '优酷视频 - 视频播放页' \
  -fill white -stroke '#8c9bb0' -draw 'rectangle 34,29 415,49' \
  -fill '#5a6b80' -stroke none -draw 'polygon 10,39 20,31 20,47' -draw 'polygon 30,39 20,31 20,47' \
  -fill '#3399ff' -stroke none -draw 'rectangle 38,32 339,46' \
  -font "$latin" -pointsize 11 -fill white -annotate +40+44 'http://v.youku.com/v_show/id_XNTQ2MzE4NzQ0.html' \
  -fill '#222222' -draw 'rectangle 0,53 423,174' \
  -fill '#3a3a3a' -draw 'rectangle 0,53 423,56' \
  -fill '#fbfbfb' -stroke '#979797' -draw 'rectangle 120,46 218,172' \
  -font "$cjk" -pointsize 12 -stroke none -fill '#9a9a9a' -annotate +140+64 '撤销(U)' \
  -fill '#111111' -annotate +140+84 '剪切(T)' -annotate +140+104 '复制(C)' -annotate +140+124 '粘贴(P)' \
  -annotate +140+144 '删除(D)' -annotate +140+166 '全选(A)' \
  -stroke '#d6d6d6' -draw 'line 124,151 214,151' \
  -fill none -stroke '#e3161d' -strokewidth 3 -draw 'ellipse 168,99 40,12 0,360' \
  -fill '#e3161d' -stroke none -draw 'polygon 214,99 236,86 236,94 282,94 282,104 236,104 236,112' \
  -font "$cjk" -pointsize 19 -fill '#ffd400' -annotate +292+78 '第一步：' \
  -fill white -pointsize 17 -annotate +292+108 '复制视频地址' \
  -quality 90 "$out/tutorial_step_one.jpg"

# Step two: the program's search bar under a dark title bar; the address box's
# context menu is open and its Paste entry is circled.
"$im" -size 431x236 xc:'#f0f0f0' \
  -fill '#2b4f81' -stroke none -draw 'rectangle 0,0 430,24' \
  -font "$latin" -pointsize 12 -fill white -annotate +8+17 'Plimsar' \
  -fill white -stroke none -draw 'rectangle 0,25 430,60' \
  -font "$cjk" -pointsize 12 -fill black -annotate +5+48 '视频地址：' \
  -fill white -stroke '#7a7a7a' -draw 'rectangle 70,31 346,54' \
  -fill '#ffd8a8' -stroke '#e07b00' -strokewidth 1 -draw 'roundrectangle 352,29 426,56 4,4' \
  -stroke none -fill '#7a3d00' -pointsize 12 -annotate +365+48 '迷你播放' \
  -fill '#111111' -draw 'rectangle 0,61 430,235' \
  -fill '#fbfbfb' -stroke '#979797' -draw 'rectangle 96,52 196,178' \
  -font "$cjk" -pointsize 12 -stroke none -fill '#9a9a9a' -annotate +116+70 '撤销(U)' \
  -annotate +116+90 '剪切(T)' -annotate +116+110 '复制(C)' \
  -fill '#111111' -annotate +116+130 '粘贴(P)' \
  -fill '#9a9a9a' -annotate +116+150 '删除(D)' -fill '#111111' -annotate +116+172 '全选(A)' \
  -stroke '#d6d6d6' -draw 'line 100,157 192,157' \
  -fill none -stroke '#e3161d' -strokewidth 3 -draw 'ellipse 144,125 40,12 0,360' \
  -fill '#e3161d' -stroke none -draw 'polygon 190,125 212,112 212,120 258,120 258,130 212,130 212,138' \
  -font "$cjk" -pointsize 19 -fill '#ffd400' -annotate +226+100 '第二步：' \
  -fill white -pointsize 16 -annotate +266+132 '粘贴刚才复制的' \
  -annotate +266+154 '视频地址' \
  -quality 90 "$out/tutorial_step_two.jpg"
