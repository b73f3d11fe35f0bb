// Reads a sketch library stream with .NET's BinaryFormatter, as a float[][][],
// and prints it as text on standard output the way `inkfist sketches dump`
// does ([[[x,y],...],...], null for a missing entry, each float in a form that
// reads back to the same value). A whole tool, timed from outside.
using System;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

static class DumpLibrary {
  static int Main(string[] args) {
    if (args.Length != 1) {
      Console.Error.WriteLine("usage: DumpLibrary.exe FILE");
      return 2;
    }
    float[][][] library;
    using (var file = File.OpenRead(args[0]))
      library = (float[][][])new BinaryFormatter().Deserialize(file);
    var culture = CultureInfo.InvariantCulture;
    using (var output = new StreamWriter(Console.OpenStandardOutput(), new UTF8Encoding(false), 1 << 16)) {
      output.Write('[');
      for (int i = 0; i < library.Length; ++i) {
        if (i > 0) output.Write(',');
        float[][] sketch = library[i];
        if (sketch == null) { output.Write("null"); continue; }
        output.Write('[');
        for (int j = 0; j < sketch.Length; ++j) {
          if (j > 0) output.Write(',');
          float[] point = sketch[j];
          if (point == null) { output.Write("null"); continue; }
          output.Write('[');
          for (int k = 0; k < point.Length; ++k) {
            if (k > 0) output.Write(',');
            output.Write(point[k].ToString("R", culture));
          }
          output.Write(']');
        }
        output.Write(']');
      }
      output.Write("]\n");
    }
    return 0;
  }
}
