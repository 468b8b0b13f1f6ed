// The engine's XML reader and writer and the binary node form, side by side
// with pugixml on the same documents (bench_compare.h):
//
//   XmlParse/scene_8MB           an 8 MB scene-like document read into a
//                                tree and freed, against pugixml's
//                                load_buffer and its document's end
//   XmlParse/settings_2KB_x100   a 2 KB settings file, 100 reads per iteration
//   XmlSave/...                  the tree written as tab-indented text,
//                                against pugixml's save with a tab indent
//   BinaryLoad/...               the same tree read from the binary node
//                                form (and freed), against pugixml parsing
//                                the text
//   BinaryVsText/...             the binary node form against our own text
//                                reader
//
//     scripts/bench xml
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_compare.h"
#include "stream.h"
#include "xml.h"

namespace {

// A scene of nested objects as the game's scene files hold them: matrices,
// colours, models, texts with entities, animations and motions.
std::string SceneDocument(size_t bytes)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scene name=\"big_level\">\n";
    s += "\t<add_motion name=\"Show\" first=\"0\" last=\"10\" length=\"2\" loop=\"true\"/>\n";
    char line[512];
    for (int i = 0; s.size() < bytes; ++i) {
        std::snprintf(line, sizeof line,
                      "\t<object name=\"panel_%d\" local=\"1 0 0 0 1 0 0 0 1 %d.5 %d.25 %d\" color=\"FF80%02X80\" "
                      "sort=\"%d\" visible=\"true\">\n",
                      i, i % 640, i % 480, i % 17, i & 0xFF, i % 5);
        s += line;
        std::snprintf(line, sizeof line,
                      "\t\t<model_object name=\"icon\" model=\"icons.star_%d\" local=\"0.5 0 0 0 0.5 0 0 0 1 4 4 0\" "
                      "opaque=\"%s\">\n\t\t\t<animation name=\"spin\" speed=\"0.5\"/>\n\t\t</model_object>\n",
                      i % 40, i % 3 == 0 ? "true" : "false");
        s += line;
        std::snprintf(line, sizeof line,
                      "\t\t<text_object name=\"label\" font_id=\"3\" text=\"Level %d &amp; &quot;more&quot;\" "
                      "align=\"center\"/>\n",
                      i);
        s += line;
        std::snprintf(line, sizeof line,
                      "\t\t<add_motion name=\"appear\" first=\"%d\" last=\"%d\" length=\"4\"/>\n\t\t<hint>Tap the "
                      "panel to open level %d</hint>\n\t</object>\n",
                      i % 30, i % 30 + 10, i);
        s += line;
    }
    s += "</scene>";
    return s;
}

// A settings file of the kind read at start-up and by every form.
std::string SettingsDocument()
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n";
    char line[256];
    for (int i = 0; s.size() < 1900; ++i) {
        std::snprintf(line, sizeof line, "\t<setting name=\"option.%d\" value=\"%d\" type=\"int\"/>\n", i, i * 37);
        s += line;
        if (i % 4 == 0) {
            std::snprintf(line, sizeof line, "\t<text id=\"msg_%d\">Welcome back &amp; good luck</text>\n", i);
            s += line;
        }
    }
    s += "</settings>";
    return s;
}

struct sDocument {
    std::string text;
    cMemoryStream stream;  // the text
    cMemoryStream binary;  // the tree in the binary node form
    int repeat = 1;        // documents per iteration
};

sDocument& Document(bool large)
{
    static sDocument* docs[2] = {nullptr, nullptr};
    sDocument*& d = docs[large ? 1 : 0];
    if (d == nullptr) {
        d = new sDocument();
        d->text = large ? SceneDocument(8400000) : SettingsDocument();
        d->repeat = large ? 1 : 100;
        d->stream.write(d->text.data(), d->text.size());
        d->stream.seek(0, SEEK_OFFSET_BEGIN);
        cXmlFile file;
        file.Load(&d->stream);
        cXmlFile::SaveNodeBinary(&d->binary, file.root());
    }
    return *d;
}

bool OurParse(sDocument& d)
{
    d.stream.seek(0, SEEK_OFFSET_BEGIN);
    cXmlFile file;
    return file.Load(&d.stream) && file.root()->first_child() != nullptr;
}

bool PeerParse(sDocument& d)
{
    pugi::xml_document doc;
    return doc.load_buffer(d.text.data(), d.text.size()) && doc.first_child();
}

bool OurBinaryLoad(sDocument& d)
{
    d.binary.seek(0, SEEK_OFFSET_BEGIN);
    cXmlNode root;
    cXmlFile::LoadNodeBinary(&d.binary, &root);
    return root.first_child() != nullptr;
}

bool Check(benchmark::State& state, sDocument& d)
{
    if (!OurParse(d) || !PeerParse(d) || !OurBinaryLoad(d)) {
        state.SkipWithError("the document does not read");
        return false;
    }
    state.counters["kb"] = double(d.text.size()) / 1024.0;
    return true;
}

template <class F>
void Repeat(const sDocument& d, F&& f)
{
    for (int i = 0; i < d.repeat; ++i)
        benchmark::DoNotOptimize(f());
}

// Our side and the peer's on the document, each repeated as it asks.
template <class Ours, class Peer>
void CompareOn(benchmark::State& state, sDocument& d, Ours ours, Peer peer)
{
    bench::Compare(state, [&] { Repeat(d, ours); }, [&] { Repeat(d, peer); });
}

void XmlParse(benchmark::State& state, bool large)
{
    sDocument& d = Document(large);
    if (Check(state, d))
        CompareOn(state, d, [&] { return OurParse(d); }, [&] { return PeerParse(d); });
}

struct sStringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

void XmlSave(benchmark::State& state, bool large)
{
    sDocument& d = Document(large);
    if (!Check(state, d))
        return;
    d.stream.seek(0, SEEK_OFFSET_BEGIN);
    cXmlFile ours;
    ours.Load(&d.stream);
    pugi::xml_document peer;
    peer.load_buffer(d.text.data(), d.text.size());
    cMemoryStream out;
    CompareOn(state, d, [&] { return ours.Save(&out); },
              [&] {
                  sStringWriter w;
                  peer.save(w, "\t");
                  return w.text.size();
              });
}

void BinaryLoad(benchmark::State& state, bool large)
{
    sDocument& d = Document(large);
    if (Check(state, d))
        CompareOn(state, d, [&] { return OurBinaryLoad(d); }, [&] { return PeerParse(d); });
}

void BinaryVsText(benchmark::State& state, bool large)
{
    sDocument& d = Document(large);
    if (Check(state, d))
        CompareOn(state, d, [&] { return OurBinaryLoad(d); }, [&] { return OurParse(d); });
}

#define XML_BENCHMARK(f)                                                                   \
    BENCHMARK_CAPTURE(f, scene_8MB, true)->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(f, settings_2KB_x100, false)->UseManualTime()->Unit(benchmark::kMillisecond)

XML_BENCHMARK(XmlParse);
XML_BENCHMARK(XmlSave);
XML_BENCHMARK(BinaryLoad);
XML_BENCHMARK(BinaryVsText);

}  // namespace

BENCHMARK_MAIN();
