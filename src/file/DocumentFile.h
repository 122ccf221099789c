#pragma once
// Opening and saving documents: .olm files of both format generations, and
// the import of .ltf trace file headers.

#include <memory>
#include <string>
#include <vector>

#include "base/OLMContainer.h"

class TDocument;
class TWaveFormList;
struct TRunFiles;

// Where the reader puts the pages it makes.
class TDocumentHost {
public:
  virtual ~TDocumentHost() = default;
  // A new page, made the current one.
  virtual TDocument* CreatePage() = 0;
  // The current page; nullptr when there is none.
  virtual TDocument* CurrentPage() = 0;
};

// A host that just keeps the pages, for the command-line tool and the tests.
class TDocumentCollection : public TDocumentHost {
public:
  std::vector<std::unique_ptr<TDocument>> Pages;
  TDocument* CreatePage() override;
  TDocument* CurrentPage() override;
};

// Reads an .olm file into pages made by Host. Returns "" or the first error
// text; pages made before an error keep what was read.
std::string LoadOLMFile(const std::string& FileName, TDocumentHost& Host);
// The same over a stream; FileName becomes the pages' file name.
std::string LoadOLMStream(TStreamReader& Stream, const std::string& FileName, TDocumentHost& Host);

// One page-content component of the current format.
bool LoadFromStream(TDocument& Doc, TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header,
                    const std::string& FileName);

// The page as components (page start to page end); the signals that RunFiles
// lists take their run ends from their files.
bool SaveToStream(TDocument& Doc, TStreamWriter& Stream, const TRunFiles* RunFiles = nullptr);
// Writes the file through a temporary file in the same folder that replaces
// the target only once it is complete, so a failed save leaves the old file.
// An empty FileName saves to the document's own file.
bool SaveDocumentToFile(TDocument& Doc, const std::string& FileName, std::string& Error,
                        const TRunFiles* RunFiles = nullptr);

// Reads the header of an .ltf trace file: adds its signals (without runs) and
// sets the end time. Error receives "Conversion ERROR1" for a backward stamp.
void ImportLtf(TWaveFormList& Traces, const std::string& FileName, std::string& Error);

// Writes every sample document into Folder; returns "" or the first error text.
std::string WriteSampleDocuments(const std::string& Folder);
