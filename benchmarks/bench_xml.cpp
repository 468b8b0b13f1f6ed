// The engine's XML reader and writer and the binary node form, side by side
// with pugixml on a corpus of document shapes (bench_compare.h):
//
//   game_data      every XML source of data/ (scenes, settings, texts,
//                  levels), read one after another
//   scene_8MB      a nested scene of 8 MB: objects with matrices, colours,
//                  models, texts with entities, animations and motions
//   flat_scene     40,000 elements of seven attributes each under one root,
//                  each with one child or two (about 12 MB)
//   deep           nesting 1,000 levels deep, 200 times over
//   long_texts     2,000 elements of 4 KB of text each (line breaks and a
//                  few entities)
//   entities       attribute values full of entities and character
//                  references
//   settings_x100  a 2 KB settings file, 100 reads per iteration
//   attributes     100,000 elements of attributes only
//   tiny           300,000 tiny elements (a name, some with a digit of text)
//   indented       nesting 24 levels deep, one element a line, tab-indented
//   comments       elements between runs of comments
//   deep_32        nesting 32 levels deep, 6,000 times over (the deepest our
//                  writer indents in full: its save shape for deep trees)
//
//   XmlParse/...      a row of different documents of the shape (the
//                     shape's document, a smaller and a larger variant; the
//                     game's documents; a hundred settings files), each read
//                     from the text into a fresh document and freed,
//                     construction and destruction included, against
//                     pugixml's load_buffer and its document's end, as a
//                     loader reads one file after another: each side runs
//                     its rows on a thread of its own, in its own steady
//                     state, nothing trimmed in between, in a heap as the
//                     game leaves it (SettleHeap: glibc's thresholds as its
//                     pictures raised them).  ours_parse_ms,
//                     peer_parse_ms, ours_parse_faults and
//                     peer_parse_faults are per parse
//   XmlParseWarm/...  the shape's document parsed again and again, one parse
//                     right after the other on one thread
//   XmlSave/...       the tree written as tab-indented text into a buffer
//                     both sides reuse, against pugixml's save with a tab
//                     indent; ours_mb and peer_mb are what each wrote.  Our
//                     writer indents 32 levels at most and pugixml every
//                     level, so the deep shape is left out here and
//                     deep_32 stands for it: both sides write equal output
//   BinaryLoad/...    the row read from the binary node form (and freed),
//                     against pugixml parsing the text, as XmlParse
//   BinaryVsText/...  the binary node form against our own text reader, in
//                     the row
//
// Every comparison also counts each side's minor page faults per iteration
// (ours_faults, peer_faults; bench_compare.h): what a parse pays when the
// allocator gave its memory back to the system at the last free.
//
//     scripts/bench xml
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_compare.h"
#include "stream.h"
#include "xml.h"

namespace {

// --- the shapes ---------------------------------------------------------------

std::string Declaration() { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

// Each shape comes in variants, different documents of one kind as a
// loader reads them one after another: variant 0 is the shape's document,
// the others are smaller or larger and hold other values.
size_t Sized(size_t n, int variant)
{
    static const double scales[] = {1.0, 0.85, 1.1};
    return size_t(double(n) * scales[variant % 3]);
}

std::string SceneDocument(int v = 0)
{
    std::string s = Declaration() + "<scene name=\"big_level\">\n";
    s += "\t<add_motion name=\"Show\" first=\"0\" last=\"10\" length=\"2\" loop=\"true\"/>\n";
    char line[512];
    const size_t size = Sized(8400000, v);
    for (int i = 0; s.size() < size; ++i) {
        std::snprintf(line, sizeof line,
                      "\t<object name=\"panel_%d\" local=\"1 0 0 0 1 0 0 0 1 %d.5 %d.25 %d\" color=\"FF80%02X80\" "
                      "sort=\"%d\" visible=\"true\">\n",
                      i + v * 100000, (i + v) % 640, i % 480, i % 17, i & 0xFF, i % 5);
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
    return s + "</scene>";
}

std::string FlatScene(int v = 0)
{
    std::string s = Declaration() + "<scene name=\"flat\">\n";
    char line[640];
    for (int i = v * 7; i < int(Sized(40000, v)) + v * 7; ++i) {
        std::snprintf(line, sizeof line,
                      "\t<geometry name=\"tile_%d\" model=\"tiles.stone_%d\" local=\"1 0 0 0 1 0 0 0 1 %d %d -%d\" "
                      "color=\"FFFFFF%02X\" sort=\"%d\" visible=\"%s\" motion=\"tiles.fall_%d\">\n"
                      "\t\t<animation name=\"idle\" speed=\"%d.25\"/>\n",
                      i, i % 24, (i % 200) * 40 - 4000, (i / 200) * 40 - 4000, i % 9, i & 0xFF, i % 4,
                      i % 7 == 0 ? "false" : "true", i % 3, i % 5);
        s += line;
        if (i % 2 == 0) {
            std::snprintf(line, sizeof line, "\t\t<add_motion name=\"drop\" first=\"%d\" last=\"%d\" length=\"3\"/>\n",
                          i % 20, i % 20 + 8);
            s += line;
        }
        s += "\t</geometry>\n";
    }
    return s + "</scene>";
}

// `times` runs of nesting `levels` deep.
std::string DeepDocument(int levels = 1000, int times = 200, int v = 0)
{
    times = int(Sized(size_t(times), v));
    std::string s = Declaration() + "<tree>\n";
    char line[96];
    for (int t = 0; t < times; ++t) {
        for (int d = 0; d < levels; ++d) {
            std::snprintf(line, sizeof line, "<node depth=\"%d\">", d + v * t);
            s += line;
        }
        for (int d = 0; d < levels; ++d)
            s += "</node>";
        s += "\n";
    }
    return s + "</tree>";
}

std::string LongTexts(int v = 0)
{
    std::string s = Declaration() + "<texts>\n";
    std::string body;
    for (uint32_t x = 7 + uint32_t(v); body.size() < 4096;) {
        x = x * 1664525u + 1013904223u;
        static const char* const words[] = {"jungle", "temple", "gems", "match", "three", "in", "a", "row",
                                            "&amp;", "&quot;combo&quot;", "bonus", "points"};
        body += words[(x >> 16) % 12];
        body += (x & 63) == 0 ? "\n" : " ";
    }
    for (int i = 0; i < int(Sized(2000, v)); ++i)
        s += "\t<phrase name=\"line_" + std::to_string(i) + "\">" + body + "</phrase>\n";
    return s + "</texts>";
}

std::string EntityAttributes(int v = 0)
{
    std::string s = Declaration() + "<strings>\n";
    for (int i = 0; i < int(Sized(20000, v)); ++i)
        s += "\t<string id=\"s" + std::to_string(i + v * 100000) +
             "\" text=\"&quot;Tom &amp; Jerry&quot; &lt;3 &gt; &#xA;line &#x41;&#66; &amp;amp; &apos;\" "
             "tip=\"a&#xD;&#xA;b &lt;b&gt;bold&lt;/b&gt; &amp; more\"/>\n";
    return s + "</strings>";
}

// Variant v of the settings: other values, some shorter.
std::string SettingsDocument(int v = 0)
{
    std::string s = Declaration() + "<settings>\n";
    char line[256];
    const size_t size = 1900 - size_t(v % 4) * 100;
    for (int i = 0; s.size() < size; ++i) {
        std::snprintf(line, sizeof line, "\t<setting name=\"option.%d\" value=\"%d\" type=\"int\"/>\n", i,
                      i * 37 + v);
        s += line;
        if (i % 4 == 0) {
            std::snprintf(line, sizeof line, "\t<text id=\"msg_%d\">Welcome back &amp; good luck</text>\n", i);
            s += line;
        }
    }
    return s + "</settings>";
}

std::string AttributeElements(int v = 0)
{
    std::string s = Declaration() + "<cells>\n";
    char line[192];
    for (int i = v * 3; i < int(Sized(100000, v)) + v * 3; ++i) {
        std::snprintf(line, sizeof line, "\t<cell id=\"%d\" x=\"%d\" y=\"%d\" kind=\"gem_%d\" locked=\"%s\"/>\n", i,
                      i % 9, i / 9 % 9, i % 6, i % 5 == 0 ? "true" : "false");
        s += line;
    }
    return s + "</cells>";
}

std::string TinyElements(int v = 0)
{
    std::string s = Declaration() + "<list>\n";
    for (int i = v; i < int(Sized(300000, v)) + v; ++i) {
        if (i % 2 == 0)
            s += "<e/>";
        else {
            s += "<v>";
            s += char('0' + i % 10);
            s += "</v>";
        }
        if (i % 16 == 15)
            s += "\n";
    }
    return s + "</list>";
}

std::string IndentedNesting(int v = 0)
{
    std::string s = Declaration() + "<tree>\n";
    char line[160];
    const size_t size = Sized(6000000, v);
    for (int t = v * 1000; s.size() < size; ++t) {
        for (int d = 1; d <= 24; ++d) {
            s.append(size_t(d), '\t');
            std::snprintf(line, sizeof line, "<group name=\"g%d_%d\" depth=\"%d\">\n", t, d, d);
            s += line;
        }
        s.append(25, '\t');
        s += "<leaf value=\"1\"/>\n";
        for (int d = 24; d >= 1; --d) {
            s.append(size_t(d), '\t');
            s += "</group>\n";
        }
    }
    return s + "</tree>";
}

std::string CommentHeavy(int v = 0)
{
    std::string s = Declaration() + "<!-- settings of the level editor -->\n<levels>\n";
    char line[320];
    for (int i = v; i < int(Sized(20000, v)) + v; ++i) {
        std::snprintf(line, sizeof line,
                      "\t<!-- level %d: a board of %d columns; the goal is a score of %d -->\n"
                      "\t<!-- tuned by hand - do not change without a play test -->\n"
                      "\t<level id=\"%d\" moves=\"%d\"/>\n",
                      i, 6 + i % 4, 1000 * (i % 7 + 1), i, 20 + i % 15);
        s += line;
    }
    return s + "</levels>\n<!-- end -->";
}

// Every XML source of data/: the files whose first character, blanks
// aside, opens markup (pictures excluded: SVG goes to textures).
std::vector<std::string> GameDataDocuments()
{
    std::vector<std::string> out;
    std::vector<std::string> dirs{std::string(ENGINE_SOURCE_DIR) + "/data"};
    while (!dirs.empty()) {
        const std::string dir = dirs.back();
        dirs.pop_back();
        DIR* d = opendir(dir.c_str());
        if (d == nullptr)
            continue;
        std::vector<std::string> names;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string path = dir + "/" + name;
            if (DIR* sub = opendir(path.c_str())) {
                closedir(sub);
                dirs.push_back(path);
                continue;
            }
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".svg") == 0)
                continue;
            std::string text;
            if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
                char buffer[65536];
                size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                    text.append(buffer, n);
                std::fclose(f);
            }
            const size_t first = text.find_first_not_of(" \t\r\n");
            if (first != std::string::npos && text[first] == '<')
                out.push_back(text);
        }
    }
    return out;
}

// --- the documents ---------------------------------------------------------------

struct sText {
    std::string text;
    cMemoryStream stream;  // the text
    cMemoryStream binary;  // the tree in the binary node form
};

struct sCorpus {
    std::vector<std::unique_ptr<sText>> texts;
    int repeat = 1;  // reads of the corpus per iteration
    size_t bytes = 0;
    // The row: different documents of the shape, read one after another
    // (the game's own documents, or the shape's variants: the first is
    // texts[0]); `variants` keeps the documents the row adds.
    std::vector<sText*> row;
    std::vector<std::unique_ptr<sText>> variants;
};

enum enShape {
    GAME_DATA,
    SCENE_8MB,
    FLAT_SCENE,
    DEEP,
    LONG_TEXTS,
    ENTITIES,
    SETTINGS,
    ATTRIBUTES,
    TINY,
    INDENTED,
    COMMENTS,
    DEEP_32,
    SHAPES
};

std::unique_ptr<sText> MakeText(std::string text)
{
    std::unique_ptr<sText> d(new sText());
    d->text = std::move(text);
    d->stream.write(d->text.data(), d->text.size());
    d->stream.seek(0, SEEK_OFFSET_BEGIN);
    cXmlFile file;
    file.Load(&d->stream);
    cXmlFile::SaveNodeBinary(&d->binary, file.root());
    return d;
}

sCorpus& Corpus(enShape shape)
{
    static sCorpus* corpora[SHAPES] = {};
    sCorpus*& c = corpora[shape];
    if (c != nullptr)
        return *c;
    c = new sCorpus();
    std::vector<std::string> texts;
    switch (shape) {
    case GAME_DATA: texts = GameDataDocuments(); break;
    case SCENE_8MB: texts = {SceneDocument()}; break;
    case FLAT_SCENE: texts = {FlatScene()}; break;
    case DEEP: texts = {DeepDocument()}; break;
    case LONG_TEXTS: texts = {LongTexts()}; break;
    case ENTITIES: texts = {EntityAttributes()}; break;
    case SETTINGS:
        texts = {SettingsDocument()};
        c->repeat = 100;
        break;
    case ATTRIBUTES: texts = {AttributeElements()}; break;
    case TINY: texts = {TinyElements()}; break;
    case INDENTED: texts = {IndentedNesting()}; break;
    case COMMENTS: texts = {CommentHeavy()}; break;
    case DEEP_32: texts = {DeepDocument(32, 6000)}; break;
    default: break;
    }
    for (std::string& t : texts) {
        c->bytes += t.size();
        c->texts.push_back(MakeText(std::move(t)));
    }
    return *c;
}

// The shape's variant v (v > 0).
std::string Variant(enShape shape, int v)
{
    switch (shape) {
    case SCENE_8MB: return SceneDocument(v);
    case FLAT_SCENE: return FlatScene(v);
    case DEEP: return DeepDocument(1000, 200, v);
    case LONG_TEXTS: return LongTexts(v);
    case ENTITIES: return EntityAttributes(v);
    case SETTINGS: return SettingsDocument(v);
    case ATTRIBUTES: return AttributeElements(v);
    case TINY: return TinyElements(v);
    case INDENTED: return IndentedNesting(v);
    case COMMENTS: return CommentHeavy(v);
    case DEEP_32: return DeepDocument(32, 6000, v);
    default: return std::string();
    }
}

// The shape's row: the game's documents as they are; a generated shape's
// document and two variants of it, a smaller one and a larger (the
// settings: a hundred different settings files, as often as the corpus
// reads its one).
sCorpus& WithRow(enShape shape)
{
    sCorpus& c = Corpus(shape);
    if (!c.row.empty())
        return c;
    if (shape == GAME_DATA) {
        for (auto& d : c.texts)
            c.row.push_back(d.get());
        return c;
    }
    c.row.push_back(c.texts[0].get());
    const int variants = shape == SETTINGS ? c.repeat : 3;
    for (int v = 1; v < variants; ++v) {
        c.variants.push_back(MakeText(Variant(shape, v)));
        c.row.push_back(c.variants.back().get());
    }
    return c;
}

bool OurParse(sText& d)
{
    d.stream.seek(0, SEEK_OFFSET_BEGIN);
    cXmlFile file;
    return file.Load(&d.stream) && file.root()->first_child() != nullptr;
}

bool PeerParse(sText& d)
{
    pugi::xml_document doc;
    return doc.load_buffer(d.text.data(), d.text.size()) && doc.first_child();
}

bool OurBinaryLoad(sText& d)
{
    d.binary.seek(0, SEEK_OFFSET_BEGIN);
    cXmlNode root;
    cXmlFile::LoadNodeBinary(&d.binary, &root);
    return root.first_child() != nullptr;
}

// Every document reads on both sides (the game's own sources may hold no
// child, a settings file of attributes only, so only the reads count).
bool Reads(benchmark::State& state, const std::vector<sText*>& texts)
{
    for (sText* d : texts) {
        d->stream.seek(0, SEEK_OFFSET_BEGIN);
        cXmlFile file;
        pugi::xml_document doc;
        if (!file.Load(&d->stream) || !doc.load_buffer(d->text.data(), d->text.size())) {
            state.SkipWithError("a document does not read");
            return false;
        }
    }
    if (texts.empty()) {
        state.SkipWithError("no documents");
        return false;
    }
    return true;
}

bool Check(benchmark::State& state, sCorpus& c)
{
    std::vector<sText*> texts;
    for (auto& d : c.texts)
        texts.push_back(d.get());
    if (!Reads(state, texts))
        return false;
    state.counters["kb"] = double(c.bytes) / 1024.0;
    state.counters["documents"] = double(c.texts.size());
    return true;
}

// Our side and the peer's on every document of the corpus, each repeated as
// the corpus asks, one parse right after the other.
template <class Ours, class Peer>
void CompareOn(benchmark::State& state, sCorpus& c, Ours ours, Peer peer)
{
    bench::Compare(
        state,
        [&] {
            for (int i = 0; i < c.repeat; ++i)
                for (auto& d : c.texts)
                    benchmark::DoNotOptimize(ours(*d));
        },
        [&] {
            for (int i = 0; i < c.repeat; ++i)
                for (auto& d : c.texts)
                    benchmark::DoNotOptimize(peer(*d));
        });
}

// The allocator as the game leaves it: glibc raises its thresholds for mmap
// and for trimming the heap's top when a large block it had from mmap goes,
// to that block's size, and the game's pictures (1024 x 1024, 4 MB) raised
// them to 4 MB and 8 MB before it reads its first scene; until a block that
// large went, every block above 128 KB went back to the system at once.
// Once, before the first row (each side's own frees may raise them
// further).
void SettleHeap()
{
    static const bool settled = [] {
        void* picture = std::malloc(size_t(4) << 20);
        benchmark::DoNotOptimize(picture);
        std::free(picture);
        return true;
    }();
    (void)settled;
}

// A row of different documents of the shape, read one after another as a
// loader thread reads one scene file after another: each side on a thread
// of its own that runs its rows for the whole program (its allocator's
// state is its own), nothing trimmed between them, and one row run untimed
// first on each side (the first parse of a row pays what it has to; the
// steady state is measured).  Besides the counters of every comparison,
// the time and page faults per parse.
template <class Ours, class Peer>
void CompareRow(benchmark::State& state, enShape shape, Ours ours, Peer peer)
{
    SettleHeap();
    sCorpus& c = WithRow(shape);
    if (!Reads(state, c.row))
        return;
    static bench::cSideThread oursThread, peerThread;
    const std::function<void()> oursRow = [&] {
        for (sText* d : c.row)
            benchmark::DoNotOptimize(ours(*d));
    };
    const std::function<void()> peerRow = [&] {
        for (sText* d : c.row)
            benchmark::DoNotOptimize(peer(*d));
    };
    double firstFaults = 0.0;
    oursThread.Run(oursRow, firstFaults);
    peerThread.Run(peerRow, firstFaults);
    bench::CompareOnThreads(state, oursThread, oursRow, peerThread, peerRow);
    size_t bytes = 0;
    for (sText* d : c.row)
        bytes += d->text.size();
    const double parses = double(c.row.size());
    state.counters["kb"] = double(bytes) / 1024.0;
    state.counters["documents"] = parses;
    state.counters["ours_parse_ms"] = state.counters["ours_ms"] / parses;
    state.counters["peer_parse_ms"] = state.counters["peer_ms"] / parses;
    state.counters["ours_parse_faults"] = state.counters["ours_faults"] / parses;
    state.counters["peer_parse_faults"] = state.counters["peer_faults"] / parses;
    bench::Goal(state, "ours_parse_faults", 0.0);
}

void XmlParse(benchmark::State& state, enShape shape)
{
    CompareRow(state, shape, OurParse, PeerParse);
    bench::Goal(state, "ratio", 2.0);
}

// The same document parsed again and again, the allocator warm from the
// last parse.
void XmlParseWarm(benchmark::State& state, enShape shape)
{
    sCorpus& c = Corpus(shape);
    if (Check(state, c)) {
        CompareOn(state, c, OurParse, PeerParse);
        bench::Goal(state, "ratio", 2.0);
    }
}

struct sStringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

void XmlSave(benchmark::State& state, enShape shape)
{
    sCorpus& c = Corpus(shape);
    if (!Check(state, c))
        return;
    // Both trees made once; each side writes its own into a buffer it
    // keeps from one iteration to the next (its capacity stays).
    std::vector<std::unique_ptr<cXmlFile>> ours;
    std::vector<std::unique_ptr<pugi::xml_document>> peers;
    for (auto& d : c.texts) {
        d->stream.seek(0, SEEK_OFFSET_BEGIN);
        ours.emplace_back(new cXmlFile());
        ours.back()->Load(&d->stream);
        peers.emplace_back(new pugi::xml_document());
        peers.back()->load_buffer(d->text.data(), d->text.size());
    }
    cMemoryStream out;
    sStringWriter w;
    double oursBytes = 0.0, peerBytes = 0.0;
    bench::Compare(
        state,
        [&] {
            oursBytes = 0.0;
            for (int i = 0; i < c.repeat; ++i)
                for (auto& f : ours) {
                    benchmark::DoNotOptimize(f->Save(&out));
                    oursBytes += double(out.size());
                }
        },
        [&] {
            peerBytes = 0.0;
            for (int i = 0; i < c.repeat; ++i)
                for (auto& p : peers) {
                    w.text.clear();
                    p->save(w, "\t");
                    peerBytes += double(w.text.size());
                }
        });
    state.counters["ours_mb"] = oursBytes / 1e6;
    state.counters["peer_mb"] = peerBytes / 1e6;
    bench::Goal(state, "ratio", 1.5);
}

void BinaryLoad(benchmark::State& state, enShape shape)
{
    CompareRow(state, shape, OurBinaryLoad, PeerParse);
    bench::Goal(state, "ratio", 1.0);
}

void BinaryVsText(benchmark::State& state, enShape shape) { CompareRow(state, shape, OurBinaryLoad, OurParse); }

#define XML_SHAPE(f, name, shape) \
    BENCHMARK_CAPTURE(f, name, shape)->UseManualTime()->Unit(benchmark::kMillisecond)
#define XML_SHAPES_BUT_DEEP(f)                  \
    XML_SHAPE(f, game_data, GAME_DATA);         \
    XML_SHAPE(f, scene_8MB, SCENE_8MB);         \
    XML_SHAPE(f, flat_scene, FLAT_SCENE);       \
    XML_SHAPE(f, long_texts, LONG_TEXTS);       \
    XML_SHAPE(f, entities, ENTITIES);           \
    XML_SHAPE(f, settings_x100, SETTINGS);      \
    XML_SHAPE(f, attributes, ATTRIBUTES);       \
    XML_SHAPE(f, tiny, TINY);                   \
    XML_SHAPE(f, indented, INDENTED);           \
    XML_SHAPE(f, comments, COMMENTS)
#define XML_BENCHMARK(f)       \
    XML_SHAPES_BUT_DEEP(f);    \
    XML_SHAPE(f, deep, DEEP)

XML_BENCHMARK(XmlParse);
XML_BENCHMARK(XmlParseWarm);
XML_SHAPES_BUT_DEEP(XmlSave);
XML_SHAPE(XmlSave, deep_32, DEEP_32);
XML_BENCHMARK(BinaryLoad);
XML_BENCHMARK(BinaryVsText);

}  // namespace

BENCHMARK_MAIN();
