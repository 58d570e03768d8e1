// The options of the [Image] section in a real settings file: the three readings with
// their flag rules and their stop at the first bad value, the writers, the designed
// values.
#include "settings/image_options.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using settings::ConversionError;
using settings::ImageOptions;
using settings::ImageOptionsReader;
using settings::ImageValue;
using settings::ImageValues;
using settings::IniFile;
using settings::SettingsUpdate;
using settings::StoredImageOptions;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// A stored value: a key of [Image] (or [autorun] on) with its text; no text is no key.
struct Stored {
    const char* section;
    const char* key;
    std::optional<std::string> text;
};

// A whole file whose every value differs from the designed one, in the order the
// program writes them, so that a value read tells itself from one left designed.
std::vector<Stored> GoodValues() {
    return {{"Image", "Proportional", "1"}, {"Image", "Center", "1"},   {"Image", "IncrementalDisplay", "1"},
            {"Image", "StayOnTop", "1"},    {"Image", "desktop", "1"},  {"Image", "restore", "0"},
            {"Image", "strech", "1"},       {"Image", "Interval", "9"}, {"autorun", "on", "1"}};
}
const ImageOptions kGoodOptions{true, true, true, true, 9, true, false, true};

std::string FileOf(const std::vector<Stored>& values) {
    std::string text;
    std::string section;
    for (const Stored& v : values) {
        if (!v.text) continue;
        if (v.section != section) text += "[" + (section = v.section) + "]\r\n";
        text += std::string(v.key) + "=" + *v.text + "\r\n";
    }
    return text;
}

std::vector<Stored> With(std::vector<Stored> values, const std::string& key, std::optional<std::string> text) {
    for (Stored& v : values)
        if (v.key == key) v.text = std::move(text);
    return values;
}

ImageValues ValuesOf(std::initializer_list<ImageValue> list) {
    ImageValues values;
    for (ImageValue v : list) values.Add(v);
    return values;
}

const char* NameOf(ImageOptionsReader reader) {
    switch (reader) {
    case ImageOptionsReader::kStartUp: return "start-up";
    case ImageOptionsReader::kClose: return "close";
    case ImageOptionsReader::kShow: return "show";
    }
    return "?";
}

// Each value with its key and member, in reading order.
struct ValueKey {
    ImageValue value;
    const char* key;
    bool ImageOptions::*flag;  // null: the interval
};
const ValueKey kValues[] = {
    {ImageValue::kProportional, "Proportional", &ImageOptions::proportional},
    {ImageValue::kCenter, "Center", &ImageOptions::center},
    {ImageValue::kIncrementalDisplay, "IncrementalDisplay", &ImageOptions::incrementalDisplay},
    {ImageValue::kStayOnTop, "StayOnTop", &ImageOptions::stayOnTop},
    {ImageValue::kInterval, "Interval", nullptr},
    {ImageValue::kDesktop, "desktop", &ImageOptions::desktop},
    {ImageValue::kRestore, "restore", &ImageOptions::restore},
    {ImageValue::kRealSize, "strech", &ImageOptions::realSize},
};

// The values each reader reads, in order; "on" stands for the show's autostart flag.
std::vector<const char*> KeysOf(ImageOptionsReader reader) {
    switch (reader) {
    case ImageOptionsReader::kStartUp:
        return {"Proportional", "Center", "IncrementalDisplay", "StayOnTop", "Interval", "desktop",
                "restore",      "strech"};
    case ImageOptionsReader::kClose: return {"Proportional", "Center", "IncrementalDisplay", "StayOnTop", "Interval"};
    case ImageOptionsReader::kShow:
        return {"Proportional", "Center", "IncrementalDisplay", "StayOnTop", "Interval", "on", "desktop",
                "restore",      "strech"};
    }
    return {};
}

// The options with the given values taken from `from`, the rest from `rest`.
ImageOptions Mixed(const ImageOptions& from, const ImageOptions& rest, const ImageValues& taken) {
    ImageOptions mixed = rest;
    for (const ValueKey& v : kValues) {
        if (!taken.Has(v.value)) continue;
        if (v.flag)
            mixed.*v.flag = from.*v.flag;
        else
            mixed.interval = from.interval;
    }
    return mixed;
}

std::string Describe(const ImageOptions& o) {
    return "{" + std::to_string(o.proportional) + std::to_string(o.center) + std::to_string(o.incrementalDisplay) +
           std::to_string(o.stayOnTop) + " " + std::to_string(o.interval) + " " + std::to_string(o.desktop) +
           std::to_string(o.restore) + std::to_string(o.realSize) + "}";
}

class ImageOptionsTest : public testing::Test {
protected:
    void SetText(const std::string& text) const {
        // The system may hold the former file in its profile cache.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
        WriteFileBytes(path_, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    std::string FileText() const {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(path_);
        return std::string(bytes.begin(), bytes.end());
    }
    StoredImageOptions Read(ImageOptionsReader reader) const {
        IniFile ini(path_);
        return settings::ReadImageOptions(ini, reader);
    }
    // The stop's text, or "" when the reading has none; ThrowIfStopped throws the same.
    static std::string StopText(const StoredImageOptions& stored) {
        std::string thrown;
        try {
            stored.ThrowIfStopped();
        } catch (const ConversionError& error) {
            thrown = error.Message();
        }
        EXPECT_EQ(thrown, stored.stop ? stored.stop->Message() : "");
        return thrown;
    }

    TempDir dir_;
    const std::string path_ = dir_.Path() + "\\settings.ini";
};

TEST_F(ImageOptionsTest, DesignedValues) {
    const ImageOptions designed{false, false, false, false, 4, false, true, false};
    EXPECT_EQ(settings::kDesignedImageOptions, designed);
    EXPECT_EQ(ImageOptions{}, designed);
    const StoredImageOptions shown = StoredImageOptions::Designed();
    EXPECT_EQ(shown.options, designed);
    EXPECT_EQ(shown.got, ImageValues::All());
    EXPECT_EQ(shown.autostart, std::optional<bool>(false));
    EXPECT_EQ(StopText(shown), "");
}

// A file that holds every value: each reader gets its values, and only those.
TEST_F(ImageOptionsTest, WholeFilesReadWhole) {
    const ImageValues previewed =
        ValuesOf({ImageValue::kProportional, ImageValue::kCenter, ImageValue::kIncrementalDisplay,
                  ImageValue::kStayOnTop, ImageValue::kInterval});
    const ImageOptions allOn{true, true, true, true, 9, true, true, true};
    const ImageOptions allOff{false, false, false, false, 9, false, false, false};
    const struct {
        const char* what;
        std::vector<Stored> file;
        ImageOptions startUp, close, show;
        bool autostart;
    } cases[] = {
        {"every value as the program writes it", GoodValues(), kGoodOptions,
         Mixed(kGoodOptions, settings::kDesignedImageOptions, previewed), kGoodOptions, true},
        {"every flag 1", With(With(GoodValues(), "restore", "1"), "on", "1"), allOn,
         Mixed(allOn, settings::kDesignedImageOptions, previewed), allOn, true},
        {"every flag 0",
         With(With(With(With(With(With(With(With(GoodValues(), "Proportional", "0"), "Center", "0"),
                                       "IncrementalDisplay", "0"),
                                  "StayOnTop", "0"),
                             "desktop", "0"),
                        "strech", "0"),
                   "on", "0"),
              "restore", "0"),
         allOff, Mixed(allOff, settings::kDesignedImageOptions, previewed), allOff, false},
        // 2 is on where not 0 is the test, off where 1 is.
        {"every flag 2",
         With(With(With(With(With(With(With(With(GoodValues(), "Proportional", "2"), "Center", "2"),
                                       "IncrementalDisplay", "2"),
                                  "StayOnTop", "2"),
                             "desktop", "2"),
                        "strech", "2"),
                   "on", "2"),
              "restore", "2"),
         ImageOptions{true, true, true, false, 9, true, false, false},
         ImageOptions{true, true, true, false, 9, false, true, false}, allOff, false},
        // The number forms the conversion takes.
        {"flags and interval in other number forms",
         With(With(With(With(With(With(With(With(With(GoodValues(), "Proportional", " 1"), "Center", "+1"),
                                            "IncrementalDisplay", "$1"),
                                       "StayOnTop", "0x1"),
                                  "desktop", "-1"),
                             "strech", "0X1"),
                        "on", " 1"),
                   "restore", "$0"),
              "Interval", "$C"),
         ImageOptions{true, true, true, true, 12, true, false, true},
         ImageOptions{true, true, true, true, 12, false, true, false},
         ImageOptions{true, true, true, true, 12, false, false, true}, true},
        {"an interval of 0", With(GoodValues(), "Interval", "0"),
         ImageOptions{true, true, true, true, 0, true, false, true},
         ImageOptions{true, true, true, true, 0, false, true, false},
         ImageOptions{true, true, true, true, 0, true, false, true}, true},
        {"a negative interval", With(GoodValues(), "Interval", "-3"),
         ImageOptions{true, true, true, true, -3, true, false, true},
         ImageOptions{true, true, true, true, -3, false, true, false},
         ImageOptions{true, true, true, true, -3, true, false, true}, true},
        {"the largest interval", With(GoodValues(), "Interval", "2147483647"),
         ImageOptions{true, true, true, true, INT_MAX, true, false, true},
         ImageOptions{true, true, true, true, INT_MAX, false, true, false},
         ImageOptions{true, true, true, true, INT_MAX, true, false, true}, true},
        // The autostart flag is the show's alone, and its absence is no stop.
        {"no autostart flag", With(GoodValues(), "on", std::nullopt), kGoodOptions,
         Mixed(kGoodOptions, settings::kDesignedImageOptions, previewed), kGoodOptions, false},
        {"an empty autostart flag", With(GoodValues(), "on", ""), kGoodOptions,
         Mixed(kGoodOptions, settings::kDesignedImageOptions, previewed), kGoodOptions, false},
        {"an autostart flag of blanks", With(GoodValues(), "on", "  "), kGoodOptions,
         Mixed(kGoodOptions, settings::kDesignedImageOptions, previewed), kGoodOptions, false},
        {"an autostart flag of 2", With(GoodValues(), "on", "2"), kGoodOptions,
         Mixed(kGoodOptions, settings::kDesignedImageOptions, previewed), kGoodOptions, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetText(FileOf(c.file));
        for (ImageOptionsReader reader :
             {ImageOptionsReader::kStartUp, ImageOptionsReader::kClose, ImageOptionsReader::kShow}) {
            SCOPED_TRACE(NameOf(reader));
            const StoredImageOptions stored = Read(reader);
            const ImageOptions& expected = reader == ImageOptionsReader::kStartUp ? c.startUp
                                           : reader == ImageOptionsReader::kClose ? c.close
                                                                                  : c.show;
            EXPECT_EQ(stored.options, expected) << Describe(stored.options) << " for " << Describe(expected);
            EXPECT_EQ(stored.got, reader == ImageOptionsReader::kClose ? previewed : ImageValues::All());
            EXPECT_EQ(stored.autostart,
                      reader == ImageOptionsReader::kShow ? std::optional<bool>(c.autostart) : std::nullopt);
            EXPECT_EQ(StopText(stored), "");
        }
    }
}

// Each flag by each reader's rule: on when not 0 (the start-up load's picture options
// and desktop mode, and the close's picture options), or on only when 1 (stay on top,
// restore and real size everywhere, every flag of the show); a text that is no number
// stops the reading at that flag. The close does not read the wallpaper's flags.
TEST_F(ImageOptionsTest, FlagRules) {
    enum Rule { kNotZero, kOne, kNotRead };
    const struct {
        const char* key;
        Rule startUp, close, show;
    } flags[] = {
        {"Proportional", kNotZero, kNotZero, kOne},
        {"Center", kNotZero, kNotZero, kOne},
        {"IncrementalDisplay", kNotZero, kNotZero, kOne},
        {"StayOnTop", kOne, kOne, kOne},
        {"desktop", kNotZero, kNotRead, kOne},
        {"restore", kOne, kNotRead, kOne},
        {"strech", kOne, kNotRead, kOne},
    };
    const struct {
        std::optional<std::string> text;
        bool notZero, one;
        const char* stop;  // null: read
    } values[] = {
        {"1", true, true, nullptr},
        {"2", true, false, nullptr},
        {"0", false, false, nullptr},
        {"-1", true, false, nullptr},
        {"01", true, true, nullptr},
        {"", false, false, "''"},
        {std::nullopt, false, false, "''"},
        {"x", false, false, "'x'"},
        {"1x", false, false, "'1x'"},
        // The profile functions drop the blanks around a value: a blank is no value.
        {" ", false, false, "''"},
    };
    for (const auto& f : flags) {
        const ValueKey* value = nullptr;
        for (const ValueKey& v : kValues)
            if (std::string(v.key) == f.key) value = &v;
        ASSERT_TRUE(value && value->flag);
        for (const auto& v : values) {
            SCOPED_TRACE(std::string(f.key) + "=" + (v.text ? "\"" + *v.text + "\"" : "(none)"));
            // The other flags 0 and restore 1, so the flag's own state shows.
            std::vector<Stored> file = GoodValues();
            for (Stored& s : file)
                if (s.text == "1" || s.text == "0") s.text = std::string(s.key) == "restore" ? "1" : "0";
            SetText(FileOf(With(file, f.key, v.text)));
            for (ImageOptionsReader reader :
                 {ImageOptionsReader::kStartUp, ImageOptionsReader::kClose, ImageOptionsReader::kShow}) {
                SCOPED_TRACE(NameOf(reader));
                const Rule rule = reader == ImageOptionsReader::kStartUp ? f.startUp
                                  : reader == ImageOptionsReader::kClose ? f.close
                                                                         : f.show;
                const StoredImageOptions stored = Read(reader);
                if (rule == kNotRead) {
                    EXPECT_FALSE(stored.Got(value->value));
                    EXPECT_EQ(stored.options.*value->flag, settings::kDesignedImageOptions.*value->flag);
                    EXPECT_EQ(StopText(stored), "");
                } else if (v.stop) {
                    EXPECT_FALSE(stored.Got(value->value));
                    EXPECT_EQ(StopText(stored), std::string(v.stop) + " is not a valid integer value");
                } else {
                    EXPECT_TRUE(stored.Got(value->value));
                    EXPECT_EQ(stored.options.*value->flag, rule == kNotZero ? v.notZero : v.one);
                    EXPECT_EQ(StopText(stored), "");
                }
            }
        }
    }
}

// A value that is missing or no number ends each reading at that value: every value
// before it is read, none after it, and the stop carries the conversion message with
// the stored text.
TEST_F(ImageOptionsTest, EachBadValueStopsTheReadingAfterWhatCameBefore) {
    const std::optional<std::string> bads[] = {std::nullopt, "", "x", "4x", "99999999999", "1.5", "$", "0x"};
    for (ImageOptionsReader reader :
         {ImageOptionsReader::kStartUp, ImageOptionsReader::kClose, ImageOptionsReader::kShow}) {
        SCOPED_TRACE(NameOf(reader));
        const std::vector<const char*> keys = KeysOf(reader);
        for (std::size_t bad = 0; bad < keys.size(); ++bad) {
            // What comes before the bad value.
            ImageValues before;
            bool autostartBefore = false;
            for (std::size_t i = 0; i < bad; ++i) {
                if (std::string(keys[i]) == "on") autostartBefore = true;
                for (const ValueKey& v : kValues)
                    if (std::string(v.key) == keys[i]) before.Add(v.value);
            }
            for (const std::optional<std::string>& text : bads) {
                // The autostart flag's absence or emptiness is off, no stop.
                if (std::string(keys[bad]) == "on" && (!text || text->empty())) continue;
                SCOPED_TRACE(std::string(keys[bad]) + "=" + (text ? "\"" + *text + "\"" : "(none)"));
                SetText(FileOf(With(GoodValues(), keys[bad], text)));
                const StoredImageOptions stored = Read(reader);
                EXPECT_EQ(StopText(stored), "'" + text.value_or("") + "' is not a valid integer value");
                EXPECT_EQ(stored.got, before);
                EXPECT_EQ(stored.options, Mixed(kGoodOptions, settings::kDesignedImageOptions, before))
                    << Describe(stored.options);
                EXPECT_EQ(stored.autostart, autostartBefore ? std::optional<bool>(true) : std::nullopt);
            }
        }
    }
}

// The section and key names match without regard to case; a value under another
// section is no value.
TEST_F(ImageOptionsTest, NamesMatchWithoutRegardToCase) {
    SetText(
        "[IMAGE]\r\nproportional=1\r\nCENTER=1\r\nincrementaldisplay=1\r\nstayontop=1\r\nINTERVAL=9\r\n"
        "Desktop=1\r\nRESTORE=0\r\nStrech=1\r\n[AUTORUN]\r\nON=1\r\n");
    StoredImageOptions stored = Read(ImageOptionsReader::kShow);
    EXPECT_EQ(stored.options, kGoodOptions) << Describe(stored.options);
    EXPECT_EQ(stored.autostart, std::optional<bool>(true));
    EXPECT_EQ(StopText(stored), "");

    SetText("[Image]\r\nProportional=1\r\n[Other]\r\nCenter=1\r\n");
    stored = Read(ImageOptionsReader::kStartUp);
    EXPECT_EQ(stored.got, ValuesOf({ImageValue::kProportional}));
    EXPECT_EQ(StopText(stored), "'' is not a valid integer value");
}

// What Apply stores: the flags then the interval, "1" or "0" and decimal text, and
// every reader reads back what was written.
TEST_F(ImageOptionsTest, WrittenOptionsReadBack) {
    const ImageOptions cases[] = {
        settings::kDesignedImageOptions,
        kGoodOptions,
        {true, false, true, false, 0, true, true, false},
        {false, true, false, true, -3, false, false, true},
        {true, true, true, true, INT_MIN, true, true, true},
        {false, false, false, false, INT_MAX, false, false, false},
    };
    for (const ImageOptions& o : cases) {
        SCOPED_TRACE(Describe(o));
        DeleteFileA(path_.c_str());
        {
            SettingsUpdate update(path_);
            settings::WriteImageOptions(update, o);
            update.Commit();
        }
        auto flag = [](bool on) { return on ? "1" : "0"; };
        EXPECT_EQ(FileText(),
                  std::string("[Image]\r\nProportional=") + flag(o.proportional) + "\r\nCenter=" + flag(o.center) +
                      "\r\nIncrementalDisplay=" + flag(o.incrementalDisplay) + "\r\nStayOnTop=" + flag(o.stayOnTop) +
                      "\r\ndesktop=" + flag(o.desktop) + "\r\nrestore=" + flag(o.restore) +
                      "\r\nstrech=" + flag(o.realSize) + "\r\nInterval=" + std::to_string(o.interval) + "\r\n");
        for (ImageOptionsReader reader :
             {ImageOptionsReader::kStartUp, ImageOptionsReader::kClose, ImageOptionsReader::kShow}) {
            SCOPED_TRACE(NameOf(reader));
            const StoredImageOptions stored = Read(reader);
            // The show finds no autostart flag: off, no stop.
            EXPECT_EQ(StopText(stored), "");
            EXPECT_EQ(stored.options, Mixed(o, settings::kDesignedImageOptions, stored.got))
                << Describe(stored.options);
            EXPECT_EQ(stored.got.Has(ImageValue::kRealSize), reader != ImageOptionsReader::kClose);
        }
    }
}

// Apply after an incomplete show stores only some values: those in place, the others
// as they were; nothing at all leaves the file untouched.
TEST_F(ImageOptionsTest, WritesOnlyTheValuesAsked) {
    const std::string stored =
        "[Image]\r\nProportional=x\r\nCenter=1\r\nInterval=7\r\nrestore=1\r\n[autorun]\r\non=1\r\n";
    const ImageOptions written{true, false, true, false, 12, true, false, true};
    const struct {
        ImageValues which;
        std::string expected;
    } cases[] = {
        {ImageValues{}, stored},
        {ValuesOf({ImageValue::kProportional}),
         "[Image]\r\nProportional=1\r\nCenter=1\r\nInterval=7\r\nrestore=1\r\n[autorun]\r\non=1\r\n"},
        {ValuesOf({ImageValue::kCenter, ImageValue::kInterval}),
         "[Image]\r\nProportional=x\r\nCenter=0\r\nInterval=12\r\nrestore=1\r\n[autorun]\r\non=1\r\n"},
        // Keys the file lacks are appended in Apply's order, the interval last.
        {ValuesOf(
             {ImageValue::kInterval, ImageValue::kRealSize, ImageValue::kIncrementalDisplay, ImageValue::kRestore}),
         "[Image]\r\nProportional=x\r\nCenter=1\r\nInterval=12\r\nrestore=0\r\nIncrementalDisplay=1\r\nstrech=1\r\n"
         "[autorun]\r\non=1\r\n"},
        {ImageValues::All(),
         "[Image]\r\nProportional=1\r\nCenter=0\r\nInterval=12\r\nrestore=0\r\nIncrementalDisplay=1\r\n"
         "StayOnTop=0\r\ndesktop=1\r\nstrech=1\r\n[autorun]\r\non=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        SetText(stored);
        SettingsUpdate update(path_);
        settings::WriteImageOptions(update, written, c.which);
        EXPECT_EQ(update.Empty(), c.which == ImageValues{});
        update.Commit();
        EXPECT_EQ(FileText(), c.expected);
    }
    // Nothing asked of a file that is not there: none is made.
    DeleteFileA(path_.c_str());
    SettingsUpdate update(path_);
    settings::WriteImageOptions(update, written, ImageValues{});
    update.Commit();
    EXPECT_EQ(GetFileAttributesA(path_.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The designed options where the file lacks them (a key missing or empty), in the
// reading order; what the file holds stays, a number or not.
TEST_F(ImageOptionsTest, DesignedOptionsWhereMissing) {
    const struct {
        const char* what;
        std::optional<std::string> file;
        std::string expected;
    } cases[] = {
        {"no file", std::nullopt,
         "[Image]\r\nProportional=0\r\nCenter=0\r\nIncrementalDisplay=0\r\nStayOnTop=0\r\nInterval=4\r\n"
         "desktop=0\r\nrestore=1\r\nstrech=0\r\n"},
        {"a file of the exit's save alone", "[WindowPosition]\r\nLeft=800\r\n",
         "[WindowPosition]\r\nLeft=800\r\n[Image]\r\nProportional=0\r\nCenter=0\r\nIncrementalDisplay=0\r\n"
         "StayOnTop=0\r\nInterval=4\r\ndesktop=0\r\nrestore=1\r\nstrech=0\r\n"},
        {"some values there, one empty, one no number", "[Image]\r\nCenter=x\r\nInterval=\r\nrestore=0\r\nstrech=2\r\n",
         "[Image]\r\nCenter=x\r\nInterval=4\r\nrestore=0\r\nstrech=2\r\nProportional=0\r\nIncrementalDisplay=0\r\n"
         "StayOnTop=0\r\ndesktop=0\r\n"},
        {"every value there", FileOf(GoodValues()), FileOf(GoodValues())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(path_.c_str());
        if (c.file) SetText(*c.file);
        {
            const IniFile ini(path_);
            SettingsUpdate update(path_);
            settings::WriteImageOptionsWhereMissing(ini, update, settings::kDesignedImageOptions);
            update.Commit();
        }
        EXPECT_EQ(FileText(), c.expected);
    }
}

}  // namespace
