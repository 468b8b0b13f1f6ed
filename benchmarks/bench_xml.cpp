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
//   XmlParse/...      a fresh document read from the text and freed,
//                     construction and destruction included, against
//                     pugixml's load_buffer and its document's end; each
//                     side starts from a heap trimmed of free memory, as a
//                     file the game reads once, and faults in what it needs
//   XmlParseWarm/...  the same, one parse right after the other, so the
//                     allocator is warm (what the last parse freed it
//                     hands out again, no page faults)
//   XmlSave/...       the tree written as tab-indented text into a buffer
//                     both sides reuse, against pugixml's save with a tab
//                     indent; ours_mb and peer_mb are what each wrote.  Our
//                     writer indents 32 levels at most and pugixml every
//                     level, so the deep shape is left out here and
//                     deep_32 stands for it: both sides write equal output
//   BinaryLoad/...    the same tree read from the binary node form (and
//                     freed), against pugixml parsing the text, each side
//                     from a trimmed heap as XmlParse
//   BinaryVsText/...  the binary node form against our own text reader
//
// Every comparison also counts each side's minor page faults per iteration
// (ours_faults, peer_faults; bench_compare.h): what a parse pays when the
// allocator gave its memory back to the system at the last free.
//
//     scripts/bench xml
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <malloc.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_compare.h"
#include "stream.h"
#include "xml.h"

namespace {

// --- the shapes ---------------------------------------------------------------

std::string Declaration() { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

std::string SceneDocument()
{
    std::string s = Declaration() + "<scene name=\"big_level\">\n";
    s += "\t<add_motion name=\"Show\" first=\"0\" last=\"10\" length=\"2\" loop=\"true\"/>\n";
    char line[512];
    for (int i = 0; s.size() < 8400000; ++i) {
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
    return s + "</scene>";
}

std::string FlatScene()
{
    std::string s = Declaration() + "<scene name=\"flat\">\n";
    char line[640];
    for (int i = 0; i < 40000; ++i) {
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
std::string DeepDocument(int levels = 1000, int times = 200)
{
    std::string s = Declaration() + "<tree>\n";
    char line[96];
    for (int t = 0; t < times; ++t) {
        for (int d = 0; d < levels; ++d) {
            std::snprintf(line, sizeof line, "<node depth=\"%d\">", d);
            s += line;
        }
        for (int d = 0; d < levels; ++d)
            s += "</node>";
        s += "\n";
    }
    return s + "</tree>";
}

std::string LongTexts()
{
    std::string s = Declaration() + "<texts>\n";
    std::string body;
    for (uint32_t x = 7; body.size() < 4096;) {
        x = x * 1664525u + 1013904223u;
        static const char* const words[] = {"jungle", "temple", "gems", "match", "three", "in", "a", "row",
                                            "&amp;", "&quot;combo&quot;", "bonus", "points"};
        body += words[(x >> 16) % 12];
        body += (x & 63) == 0 ? "\n" : " ";
    }
    for (int i = 0; i < 2000; ++i)
        s += "\t<phrase name=\"line_" + std::to_string(i) + "\">" + body + "</phrase>\n";
    return s + "</texts>";
}

std::string EntityAttributes()
{
    std::string s = Declaration() + "<strings>\n";
    for (int i = 0; i < 20000; ++i)
        s += "\t<string id=\"s" + std::to_string(i) +
             "\" text=\"&quot;Tom &amp; Jerry&quot; &lt;3 &gt; &#xA;line &#x41;&#66; &amp;amp; &apos;\" "
             "tip=\"a&#xD;&#xA;b &lt;b&gt;bold&lt;/b&gt; &amp; more\"/>\n";
    return s + "</strings>";
}

std::string SettingsDocument()
{
    std::string s = Declaration() + "<settings>\n";
    char line[256];
    for (int i = 0; s.size() < 1900; ++i) {
        std::snprintf(line, sizeof line, "\t<setting name=\"option.%d\" value=\"%d\" type=\"int\"/>\n", i, i * 37);
        s += line;
        if (i % 4 == 0) {
            std::snprintf(line, sizeof line, "\t<text id=\"msg_%d\">Welcome back &amp; good luck</text>\n", i);
            s += line;
        }
    }
    return s + "</settings>";
}

std::string AttributeElements()
{
    std::string s = Declaration() + "<cells>\n";
    char line[192];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(line, sizeof line, "\t<cell id=\"%d\" x=\"%d\" y=\"%d\" kind=\"gem_%d\" locked=\"%s\"/>\n", i,
                      i % 9, i / 9 % 9, i % 6, i % 5 == 0 ? "true" : "false");
        s += line;
    }
    return s + "</cells>";
}

std::string TinyElements()
{
    std::string s = Declaration() + "<list>\n";
    for (int i = 0; i < 300000; ++i) {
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

std::string IndentedNesting()
{
    std::string s = Declaration() + "<tree>\n";
    char line[160];
    for (int t = 0; s.size() < 6000000; ++t) {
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

std::string CommentHeavy()
{
    std::string s = Declaration() + "<!-- settings of the level editor -->\n<levels>\n";
    char line[320];
    for (int i = 0; i < 20000; ++i) {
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
        std::unique_ptr<sText> d(new sText());
        d->text = std::move(t);
        d->stream.write(d->text.data(), d->text.size());
        d->stream.seek(0, SEEK_OFFSET_BEGIN);
        cXmlFile file;
        file.Load(&d->stream);
        cXmlFile::SaveNodeBinary(&d->binary, file.root());
        c->bytes += d->text.size();
        c->texts.push_back(std::move(d));
    }
    return *c;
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
bool Check(benchmark::State& state, sCorpus& c)
{
    for (auto& d : c.texts) {
        d->stream.seek(0, SEEK_OFFSET_BEGIN);
        cXmlFile file;
        pugi::xml_document doc;
        if (!file.Load(&d->stream) || !doc.load_buffer(d->text.data(), d->text.size())) {
            state.SkipWithError("a document does not read");
            return false;
        }
    }
    if (c.texts.empty()) {
        state.SkipWithError("no documents");
        return false;
    }
    state.counters["kb"] = double(c.bytes) / 1024.0;
    state.counters["documents"] = double(c.texts.size());
    return true;
}

// Our side and the peer's on every document of the corpus, each repeated as
// the corpus asks.
// Each side starts from a heap that holds no free memory (malloc_trim,
// untimed), as a parse of a file the game reads once among its other work:
// what the parse needs it faults in, and its page faults count in its time.
template <class Ours, class Peer>
void CompareOn(benchmark::State& state, sCorpus& c, Ours ours, Peer peer, bool fresh = true)
{
    bench::CompareEach(
        state,
        [fresh] {
            if (fresh)
                malloc_trim(0);
        },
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

void XmlParse(benchmark::State& state, enShape shape)
{
    sCorpus& c = Corpus(shape);
    if (Check(state, c)) {
        CompareOn(state, c, OurParse, PeerParse);
        bench::Goal(state, "ratio", 2.0);
    }
}

// The same parses one after another, the allocator warm from the last.
void XmlParseWarm(benchmark::State& state, enShape shape)
{
    sCorpus& c = Corpus(shape);
    if (Check(state, c)) {
        CompareOn(state, c, OurParse, PeerParse, false);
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
    sCorpus& c = Corpus(shape);
    if (Check(state, c)) {
        CompareOn(state, c, OurBinaryLoad, PeerParse);
        bench::Goal(state, "ratio", 1.0);
    }
}

void BinaryVsText(benchmark::State& state, enShape shape)
{
    sCorpus& c = Corpus(shape);
    if (Check(state, c))
        CompareOn(state, c, OurBinaryLoad, OurParse);
}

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
