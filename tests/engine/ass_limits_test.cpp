// Sizes in subtitle markup that would make libass build gigabyte bitmaps are
// clamped; what real subtitles write passes byte for byte.
#include <gtest/gtest.h>

#include "engine/ass_limits.h"

namespace zv {
namespace {

struct TTextCase {
  const char* In;
  const char* Out;  // nullptr: unchanged
};

TAssScale Script(double width, double height) {
  TAssScale s;
  s.Width = width;
  s.Height = height;
  return s;
}

TEST(AssLimits, OverrideTagsOfRealSubtitlesPassAndAbsurdOnesAreClamped) {
  const TAssScale h = Script(384, 360);  // bounds: font 360, border 36, shadow and spacing 72
  const TTextCase cases[] = {
      {"{\\fs40\\fscx120\\fscy80\\bord2.5\\shad1\\blur0.6\\be1\\fsp2\\fax0.2}Hi", nullptr},
      {"{\\t(0,500,\\fscx150\\fscy150)\\frz15\\pos(10,20)}Karaoke {\\k20}la", nullptr},
      {"{\\p1}m 0 0 l 1000 0 1000 1000{\\p0} \\fscx20000 outside braces", nullptr},
      {"{\\fs-2}small{\\fs+3}larger{\\xbord3\\ybord0\\xshad-2\\yshad4}", nullptr},
      {"{\\fscx20000}a", "{\\fscx400}a"},
      {"{\\clip(10,10,300,200)\\t(0,1000,\\frz360\\fscx20000)\\t(\\t(\\clip(0,0,1,1)))}x",
       "{\\clip(10,10,300,200)\\t(0,1000,\\frz360\\fscx400)\\t(\\t(\\clip(0,0,1,1)))}x"},
      {"{\\fscy(90000)\\fscx -5}a", "{\\fscy(400)\\fscx 0}a"},
      {"{\\fs99999}a{\\fs1e400}b", "{\\fs360}a{\\fs360}b"},
      {"{\\bord5000\\xbord 1e30\\ybord9e9}a", "{\\bord36\\xbord 36\\ybord36}a"},
      {"{\\shad5000\\xshad-5000\\yshad99999}a", "{\\shad72\\xshad-72\\yshad72}a"},
      {"{\\blur5000\\be1000\\fax1000\\fay-50}a", "{\\blur50\\be50\\fax2\\fay-2}a"},
      {"{\\fsp50000}a", "{\\fsp72}a"},
      // Relative steps compound: together they may at most double the size.
      {"{\\fs+9\\fs+9\\fs+9}a", "{\\fs+9\\fs+0.526\\fs+0}a"},
      {"{\\fs+9}a{\\r\\fs+9}b", nullptr},
      // An unclosed block is still read as one by libass.
      {"{\\fscx20000", "{\\fscx400"},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.In);
    EXPECT_EQ(ClampAssText(c.In, h), c.Out ? c.Out : c.In);
  }
}

// A turned line's bitmap grows with its length squared: its length is bounded.
TEST(AssLimits, LinesTooLongToDrawAreCutWhereTheyPassTheBound) {
  const TAssScale h = Script(640, 360);
  std::string words, letters(200, 'W');
  while (words.size() < 200) words += "Long line ";
  const std::string karaoke = "{\\k20}Sing {\\k25}along {\\k30}now, {\\k20}one {\\k40}more {\\k20}time ";
  const std::string forty = words.substr(0, 40);
  struct TCase {
    std::string In, Out;  // Out empty: unchanged
  };
  const TCase cases[] = {
      // Real turned and sheared lines.
      {"{\\an5\\pos(320,180)\\frz-12\\fs48\\bord3}OPEN 24 HOURS", ""},
      {"{\\frz4\\fs24}" + karaoke + karaoke + karaoke, ""},  // wraps into three lines
      {"{\\q2\\fry20\\fax0.3\\fs24}" + forty, ""},
      {"{\\frz5\\p1}m -20 -20 l 660 -20 660 380 -20 380{\\p0}", ""},  // a mask over the frame
      {"{\\frz5\\p4}m 0 0 l 5000 0 5000 2880 0 2880", ""},              // in eighths of a pixel
      {"{\\fs20}" + words + words, ""},  // long and plain: wrapped, a few lines tall
      // 200 glyphs a third of the script high, unbroken, turned or sheared.
      {"{\\q2\\fs120\\frz45}" + words, "{\\q2\\fs120\\frz45}Long line Long line"},
      {"{\\fs120\\fay2\\q2}" + words, "{\\fs120\\fay2\\q2}Long line Long line"},
      {"{\\fs120\\fscx2\\fay2\\q2}" + words, "{\\fs120\\fscx2\\fay2\\q2}Long line Long line"},  // sheared unscaled
      {"{\\an5\\frx10\\fry-20\\fax0.1\\fs48}OPEN 24 HOURS", ""},  // a sign in perspective
      {"{\\fs120\\frx60\\fry60\\fax2\\fay2}" + letters, "{\\fs120\\frx60\\fry60\\fax2\\fay2}" + letters.substr(0, 8)},
      {"{\\fs40\\t(\\fs120\\frx30\\fry30)}" + letters, "{\\fs40\\t(\\fs120\\frx30\\fry30)}" + letters.substr(0, 19)},
      {"{\\fs120\\frz45}" + letters, "{\\fs120\\frz45}" + letters.substr(0, 19)},  // no space to break at
      // Plain lines are bounded by their area.
      {"{\\fs360\\fscx400}" + words, "{\\fs360\\fscx400}Lon"},
      {"{\\p1}m 0 0 l 100000 0 100000 100000{\\p0} after", "{\\p1}"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.In);
    EXPECT_EQ(ClampAssText(c.In, h), c.Out.empty() ? c.In : c.Out);
  }
  // A style name the script does not define gets libass's own default
  // (scaled 100 %), however small the script's styles are.
  TAssScale narrow = h;
  narrow.Styles[""] = TAssStyleSize{18, 0, 100, 0, false};
  EXPECT_EQ(ClampAssEvent("1,0,Default,,0,0,0,,{\\q2\\fs120\\frz45}" + words, narrow),
            "1,0,Default,,0,0,0,,{\\q2\\fs120\\frz45}Long line Long line");
}

TEST(AssLimits, EventLinesKeepTheirFieldsAndClampTheText) {
  const TAssScale h = Script(384, 288);
  EXPECT_EQ(ClampAssEvent("3,0,Default,,0,0,0,,{\\bord900}a,b", h), "3,0,Default,,0,0,0,,{\\bord28.8}a,b");
  EXPECT_EQ(ClampAssEvent("3,0,Default,{\\bord900},0,0,0,,x", h), "3,0,Default,{\\bord900},0,0,0,,x");
  EXPECT_EQ(ClampAssEvent("no commas {\\bord900}", h), "no commas {\\bord900}");
}

TEST(AssLimits, HeaderStylesAndScriptSize) {
  const std::string fmt =
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
      "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
      "MarginR, MarginV, Encoding\r\n";
  const std::string real =
      "[Script Info]\r\nPlayResX: 1920\r\nPlayResY: 1080\r\n\r\n[V4+ Styles]\r\n" + fmt +
      "Style: Default,Arial,52,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2.5,1,2,10,10,"
      "40,1\r\nStyle: Sign,Arial,400,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,-1,0,0,0,250,250,5,15,3,8,4,5,0,"
      "0,0,1\r\n\r\n[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n";
  TAssScale scale;
  EXPECT_EQ(ClampAssHeader(real, scale), real);
  EXPECT_EQ(scale.Height, 1080);
  // The styles' sizes and angles bound their events' text, also after \r.
  EXPECT_EQ(ClampAssEvent("1,0,Sign,,0,0,0,,OPEN 24 HOURS", scale), "1,0,Sign,,0,0,0,,OPEN ");
  EXPECT_EQ(ClampAssEvent("1,0, *Default ,,0,0,0,,OPEN 24 HOURS", scale), "1,0, *Default ,,0,0,0,,OPEN 24 HOURS");
  EXPECT_EQ(ClampAssEvent("1,0,Default,,0,0,0,,{\\rSign}OPEN 24 HOURS", scale),
            "1,0,Default,,0,0,0,,{\\rSign}OPEN ");

  // The script's size may follow the styles; a missing PlayResY is derived as
  // libass does. The turned line is too large to draw at all.
  const std::string absurd =
      "[V4+ Styles]\n" + fmt +
      "Style: Box,DejaVu Sans,99999,&H0000FFFF,&H000000FF,&H00202020,&HC0000000,1,1,1,1,20000,1e9,99999,15,3,"
      "5000,-5000,5,0,0,0,204\n\n[Script Info]\nPlayResX: 640\n"
      "[Events]\nDialogue: 0,0:00:00.00,0:00:05.00,Box,,0,0,0,,{\\fscx20000}, still text\n";
  const std::string mended =
      "[V4+ Styles]\n" + fmt +
      "Style: Box,DejaVu Sans,480,&H0000FFFF,&H000000FF,&H00202020,&HC0000000,1,1,1,1,400,400,96,15,3,"
      "48,-96,5,0,0,0,204\n\n[Script Info]\nPlayResX: 640\n"
      "[Events]\nDialogue: 0,0:00:00.00,0:00:05.00,Box,,0,0,0,,{\\fscx400}\n";
  EXPECT_EQ(ClampAssHeader(absurd, scale), mended);
  EXPECT_EQ(scale.Height, 480);

  // A script a thousand times taller than wide only stretches its glyphs.
  EXPECT_EQ(ClampAssHeader("[Script Info]\nPlayResX: 1\nPlayResY: 1000\n", scale),
            "[Script Info]\nPlayResX: 250\nPlayResY: 1000\n");
  // Events in another layout than the usual are read in the usual one: their
  // style and text are where they were bounded.
  EXPECT_EQ(ClampAssHeader("[Events]\nFormat: Layer, Start, End, Text\r\n[events]x\nFormat: Marked, Start, End, "
                           "Style, Name, MarginL, MarginR, MarginV, Effect, Text\n",
                           scale),
            "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n[events]x\n"
            "Format: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
  EXPECT_EQ(ClampAssHeader("[Events]yles]\nFormat: Name, Text\n", scale),
            "[Events]yles]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
  // Without a format line the order of the styles' section kind holds.
  EXPECT_EQ(ClampAssHeader("[V4 Styles]\nStyle: A,Arial,5000,1,2,3,4,0,0,1,900,900,2,1,1,1,0,0\n", scale),
            "[V4 Styles]\nStyle: A,Arial,288,1,2,3,4,0,0,1,28.8,57.6,2,1,1,1,0,0\n");
}

}  // namespace
}  // namespace zv
