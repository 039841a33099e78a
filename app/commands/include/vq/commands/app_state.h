// The one value the back end keeps between commands: the open documents with
// their analyses and hand selections and which one is current, the
// correspondence tables the commands hand to one another, the pseudonym
// memory of the export of several documents, the PDF engine's slot with the
// reason it could not be bound, and the batch's stop flag.
//
// Every part is behind its own lock (locked.h gives the order), the stop flag
// is a relaxed atomic. The shell creates one AppState before its first
// command and keeps it for the whole run; nothing in it reaches the disk.
// Tests build as many as they like around the process's one engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vq/commands/locked.h"
#include "vq/detect/options.h"
#include "vq/pdf/engine.h"
#include "vq/pipeline/document_loading.h"
#include "vq/pipeline/pseudonym_numbering.h"
#include "vq/records/analysis.h"
#include "vq/table/table.h"

namespace vq::commands {

struct OpenDocument {
  // As the opening received it; the sample's is built in the resources.
  std::string path;
  // Never changes after the opening.
  pipeline::LoadedDocument loaded;
  // The last analysis: the opening's, then each successful re-analysis'.
  records::Analysis analysis;
  // The terms and settings the last analysis was made with; its exports
  // treat those terms wherever the output stores them.
  detect::TermList terms;
  // Added by hand, in the order added; they survive re-analysis.
  std::vector<records::Detection> selections;
  // The number of the next hand selection's id "m<n>"; never lowered.
  std::uint64_t next_selection = 1;
  std::uint32_t id = 0;
  bool example = false;  // the sample document
};

struct OpenDocuments {
  std::vector<OpenDocument> list;  // in opening order
  std::optional<std::uint32_t> current;
  std::uint32_t last_id = 0;  // ids start at 1 and are never handed out twice
};

// What an export of several documents leaves for its forced repetition: its
// numbering and the entries made with that numbering, kept together so that
// a continuation never pairs one run's numbers with another run's entries.
struct ExportRunMemory {
  pipeline::PseudonymMemory memory;
  std::vector<table::Correspondence> entries;
};

// The table the restore commands use, with the sealed file it was read
// from (empty when the page handed the table over), which a restore never
// writes over.
struct RestoreTable {
  table::Table table;
  std::string file;
};

class AppState {
 public:
  AppState() = default;
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The process's engine, or null when it could not be bound.
  // Requires: the engine outlives this state.
  Locked<pdf::PdfEngine*> pdfium{LockName::pdfium, nullptr};
  Locked<OpenDocuments> documents{LockName::documents};
  // The table of the last export or batch; absent when it made no entry.
  Locked<std::optional<table::Table>> output_table{LockName::output_table};
  // The table the restore commands use.
  Locked<std::optional<RestoreTable>> restore_table{LockName::restore_table};
  // What the last export of several documents numbered, for its continuation.
  Locked<std::optional<ExportRunMemory>> pseudonym_memory{LockName::pseudonym_memory};
  std::atomic<bool> batch_stop{false};
  // Why no engine could be bound; written once by the start-up, never
  // cleared. Kept with the state rather than in a global so that each state
  // (each test) says its own reason.
  Locked<std::string> pdfium_error{LockName::pdfium_error};
};

// The start-up's two outcomes: the bound engine goes into the slot, or the
// reason it could not be bound is kept.
// Requires: `engine` outlives the state.
void install_engine(AppState& state, pdf::PdfEngine& engine);
void record_engine_failure(AppState& state, std::string reason);

}  // namespace vq::commands
