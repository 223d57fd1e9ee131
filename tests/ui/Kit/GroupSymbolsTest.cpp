// Group symbols and the icons behind every symbol name the screens use: the three lookups with
// their fallbacks, each name drawn from a bundled icon, and anything else drawn as the fallback.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "Catalog/SettingGroup.hpp"
#include "Catalog/SettingsCatalog.hpp"
#include "Kit/GroupSymbols.hpp"
#include "Kit/SymbolImageProvider.hpp"

namespace GroupSymbol = amberloom::ui::GroupSymbol;
using amberloom::SettingGroup;
using amberloom::ui::SymbolImageProvider;

namespace {

// Only the id varies between the groups these tests build; the name and the empty third field stay
// fixed, so each lookup result below follows from the id.
SettingGroup group(const std::string& id) { return SettingGroup{id, "Name", {}}; }

// The share of an image's pixels that are not fully transparent.
double coverage(const QImage& image) {
  // A pixel counts as painted at any alpha above zero, so faint antialiased edges count too. For
  // example, 120 painted pixels in a 32x32 image give 120/1024 ≈ 0.117, just above the 0.1
  // threshold used below.
  int painted = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0;
  return double(painted) / (image.width() * image.height());
}

}  // namespace

// Each case pairs a label with a deferred call, and the streamed label names the failing lookup.
// The table shows that id matching is case-sensitive: "Dock" gets the same symbol as a missing
// category. A group id that is also a prefix key ("sshot") takes that prefix's symbol. Category
// lookups fall back to slider.horizontal.3 for none, empty or space-padded input. Prefix lookups
// fall back to app.dashed, and a whole setting id such as "dock.autohide" does not count as a
// prefix.
TEST(GroupSymbols, theThreeLookupsShareOneTableAndFallBackEachTheirOwnWay) {
  const struct {
    const char* lookup;
    std::function<std::string()> call;
    const char* expected;
  } cases[] = {
      {"group dock", [] { return GroupSymbol::name(group("dock")); }, "dock.rectangle"},
      {"group Dock (case counts)", [] { return GroupSymbol::name(group("Dock")); }, "slider.horizontal.3"},
      {"group apps_disk_utility", [] { return GroupSymbol::name(group("apps_disk_utility")); }, "internaldrive"},
      {"group of a prefix key", [] { return GroupSymbol::name(group("sshot")); }, "camera.viewfinder"},
      {"no category", [] { return GroupSymbol::nameForCategory(std::nullopt); }, "slider.horizontal.3"},
      {"empty category", [] { return GroupSymbol::nameForCategory(""); }, "slider.horizontal.3"},
      {"category apps", [] { return GroupSymbol::nameForCategory("apps"); }, "square.grid.2x2"},
      {"category with a space", [] { return GroupSymbol::nameForCategory(" dock"); }, "slider.horizontal.3"},
      {"prefix safari", [] { return GroupSymbol::nameForPrefix("safari"); }, "safari"},
      {"prefix apps_safari", [] { return GroupSymbol::nameForPrefix("apps_safari"); }, "safari"},
      {"prefix general", [] { return GroupSymbol::nameForPrefix("general"); }, "gearshape"},
      {"unknown prefix", [] { return GroupSymbol::nameForPrefix("nosuchapp"); }, "app.dashed"},
      {"a whole setting id", [] { return GroupSymbol::nameForPrefix("dock.autohide"); }, "app.dashed"},
      {"empty prefix", [] { return GroupSymbol::nameForPrefix(""); }, "app.dashed"},
  };
  // EXPECT_EQ rather than ASSERT lets every row run, so one wrong mapping does not hide the
  // others.
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.lookup;
}

// The list is checked by name only, so a new symbol used on a screen has to be added here to be
// covered.
TEST(GroupSymbols, everySymbolNameTheScreensUseHasABundledIcon) {
  // The group table's symbols, its two fallbacks and the symbols the screens name themselves.
  const char* names[] = {
      "gearshape", "paintpalette", "figure.arms.open", "menubar.rectangle", "magnifyingglass",
      "hand.raised", "dock.rectangle", "macwindow.badge.plus", "macwindow", "rectangle.3.group",
      "display", "keyboard", "computermouse", "rectangle.and.hand.point.up.left", "folder",
      "camera.viewfinder", "square.grid.2x2", "chart.bar", "clock", "externaldrive",
      "exclamationmark.bubble", "gearshape.2", "questionmark.circle", "camera", "message",
      "music.note", "network", "play.rectangle", "moon.stars", "waveform", "doc.text",
      "clock.arrow.circlepath", "macwindow.on.rectangle", "safari", "envelope", "terminal",
      "hammer", "doc.richtext", "calendar", "note.text", "note", "photo", "archivebox",
      "person.2.badge.gearshape", "rectangle.stack", "waveform.circle", "key", "cloud.sun", "bag",
      "arrow.triangle.2.circlepath", "iphone", "exclamationmark.triangle", "square.split.2x2",
      "switch.2", "lock", "square.grid.3x3", "internaldrive", "ladybug", "globe",
      "slider.horizontal.3", "app.dashed",
      "laptopcomputer", "laptopcomputer.and.iphone", "person.crop.circle", "wand.and.stars",
      "arrow.left.arrow.right", "arrow.clockwise", "arrow.down.to.line", "arrow.uturn.backward",
      "arrow.uturn.backward.circle", "checkmark.circle", "checkmark.circle.fill", "checkmark.seal",
      "chevron.down", "chevron.left", "chevron.up", "circle", "circle.fill",
      "exclamationmark.circle", "exclamationmark.shield.fill", "eye", "eye.slash", "lightbulb",
      "lock.shield", "network.slash", "pin", "pin.fill", "xmark",
  };
  // hasIcon is static and needs no provider instance, so this checks what is bundled rather than
  // what has been drawn.
  for (const char* name : names) EXPECT_TRUE(SymbolImageProvider::hasIcon(name)) << name;

  // Whatever the built-in catalogue's groups, categories and prefixes are, their symbols draw.
  for (const SettingGroup& each : SettingGroup::build(amberloom::SettingsCatalog::bundled().settings())) {
    // Each built group is checked through both the group lookup and the prefix lookup of its id,
    // so fallbacks reached by real catalogue data must also draw.
    EXPECT_TRUE(SymbolImageProvider::hasIcon(QString::fromStdString(GroupSymbol::name(each)))) << each.id;
    EXPECT_TRUE(SymbolImageProvider::hasIcon(QString::fromStdString(GroupSymbol::nameForPrefix(each.id)))) << each.id;
  }
}

TEST(GroupSymbols, anUnknownOrUnsafeNameDrawsTheFallbackIconInTheAskedColour) {
  SymbolImageProvider provider;
  QSize size;
  // Image ids take the form "symbol/colour", with the colour in hex after the last slash; the
  // requested size is 32x32.
  const QImage known = provider.requestImage("gearshape/ff0000", &size, QSize(32, 32));
  const QImage fallback = provider.requestImage("no.such.symbol/ff0000", &size, QSize(32, 32));
  // size is the out-parameter from the last call, the fallback, so even a fallback reports the
  // requested size.
  EXPECT_EQ(size, QSize(32, 32));
  EXPECT_GT(coverage(known), 0.1);
  EXPECT_GT(coverage(fallback), 0.1) << "never an empty square";
  // The fallback must differ from a real icon, or an unknown name would pass for a known one.
  EXPECT_NE(known, fallback);

  // Empty, parent-directory, absolute, dot-hidden and traversal names are refused by hasIcon. They
  // are drawn exactly as the fallback image, pixel for pixel.
  for (const char* unsafe : {"", "../qmldir", "/gearshape", ".hidden", "gear/../../x"}) {
    EXPECT_FALSE(SymbolImageProvider::hasIcon(unsafe)) << unsafe;
    EXPECT_EQ(provider.requestImage(QString(unsafe) + "/ff0000", &size, QSize(32, 32)), fallback) << unsafe;
  }

  // Tinted: every painted pixel is the asked colour; a translucent colour keeps its opacity.
  const QImage half = provider.requestImage("gearshape/80336699", &size, QSize(32, 32));
  // Only fully opaque pixels must be exactly red, since antialiased edge pixels carry partial
  // alpha and may blend.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      if (qAlpha(known.pixel(x, y)) == 255) {
        EXPECT_EQ(known.pixelColor(x, y), QColor(255, 0, 0));
      }
      // In "80336699" the first byte is the alpha, 0x80, so no pixel of the translucent icon may
      // be more opaque than that.
      EXPECT_LE(qAlpha(half.pixel(x, y)), 0x80);
    }
  // "zz" is not a colour and the requested size is empty; the image still comes back, at a default
  // of 16x16.
  EXPECT_EQ(provider.requestImage("gearshape/zz", &size, {}).size(), QSize(16, 16)) << "a bad colour and no size";
}

// Icons are read where they are first asked for: images asked for from several threads at once,
// while their icons are being read, and from a provider gone at once, are drawn as ever.
TEST(GroupSymbols, IconsDrawnWhileTheyAreStillBeingReadAreTheSameAsEver) {
  // The mix covers a translucent colour and an unknown symbol, so the fallback path is exercised
  // concurrently too.
  const QStringList names = {"gearshape/ff0000", "dock.rectangle/336699", "safari/80000000", "no.such.symbol/00ff00",
                             "internaldrive/000000", "square.grid.2x2/ffffff"};
  std::vector<QImage> expected;
  {
    // This scoped provider draws the reference images single-threaded and is destroyed before the
    // concurrent rounds begin.
    SymbolImageProvider settled;
    for (const QString& id : names) expected.push_back(settled.requestImage(id, nullptr, QSize(26, 26)));
  }
  for (int round = 0; round < 3; ++round) {
    // A fresh provider each round means its icons are read for the first time while the threads
    // contend for them.
    SymbolImageProvider fresh;
    // Four threads each write only their own row, so no two threads share a QImage slot.
    std::vector<std::vector<QImage>> drawn(4, std::vector<QImage>(names.size()));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < drawn.size(); ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < names.size(); ++i) {
          // The rotating offset makes thread t start at name t, so threads first ask for different
          // icons. For example, t=2 with i=0 requests "safari/80000000" first.
          const int which = (i + int(t)) % int(names.size());
          drawn[t][which] = fresh.requestImage(names[which], nullptr, QSize(26, 26));
        }
      });
    // All threads are joined before comparing, and before fresh goes out of scope at the end of
    // the round.
    for (auto& thread : threads) thread.join();
    for (const auto& images : drawn)
      for (int i = 0; i < names.size(); ++i) EXPECT_EQ(images[i], expected[i]) << names[i].toStdString();
  }
  // Gone at once, having read nothing.
  for (int i = 0; i < 5; ++i) SymbolImageProvider gone;
}
