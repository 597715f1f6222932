# The benchmarks' sample sets, one definition for every benchmark that installs from a disc:
# files that compress like real content (--realistic: text, structured binary records and
# already-compressed images), a few KB to tens of MB each.
#   small about 200 MB, medium about 1 GB, large about 6 GB (the long run); many: about 2,300
#   files of a few hundred KB (100 MB of archives), where the cost per file shows; deep: about
#   3,000 small files in folders 20 levels below the copy, where the cost of a folder's depth
#   shows
# Sets gen (the generator's size arguments) from $1; returns 1 for an unknown size.
sample_set_args() {
  case "$1" in
    small)  gen=(--realistic --extra-files 100 --extra-kb 8192 --extra-dsf 30 --dsf-kb 16384) ;;
    medium) gen=(--realistic --extra-files 300 --extra-kb 16384 --extra-dsf 60 --dsf-kb 32768) ;;
    large)  gen=(--realistic --extra-files 1500 --extra-kb 32768 --extra-dsf 300 --dsf-kb 32768) ;;
    many)   gen=(--realistic --extra-files 2000 --extra-kb 256 --extra-dsf 300 --dsf-kb 1024) ;;
    deep)   gen=(--realistic --extra-files 2975 --extra-kb 16 --extra-depth 20 --extra-dsf 10 --dsf-kb 2048) ;;
    *) return 1 ;;
  esac
}
