program FormatTest;
var
  s: string;
  i: Integer;
  d: Double;
begin
  Writeln(Format('%d|%5d|%-5d|%.3d|%x|%.4x|%u', [42, 42, 42, 7, 255, 26, 7]));
  Writeln(Format('%s=%d', ['x', -5]) + Format('[%6.2f]', [-3.14159]) + Format('[%-8s]', ['ab']));
  Writeln(Format('[%.1f][%.2f][%.2f][%.0f][%.0f][%.0f]', [0.05, 0.125, 1.005, 2.5, 3.5, -0.5]));
  Writeln(Format('%8.3f|%f|%.4f|%n|%.1n|%10.2n', [3.14159, 2.5, 1/3, 1234567.891, 1234.56, -1234.5]));
  Writeln(Format('%.3e|%.1e|%8.2e|%.2e', [123456.0, -0.000123456, 1.5, 0.0]));
  Writeln(Format('%g|%.4g|%g|%g', [0.5, 3.14159, 1e20, 100.0]));
  Writeln(Format('%1:s %0:s %%', ['a', 'b']));
  Writeln(Format('%s has %d items costing %.2f', ['Cart', 3, 19.989]));
  Writeln(Format('%.2s|%5s|%-5s|', ['abcdef', 'ab', 'ab']));
  Writeln(Format('%*d|%-*d|', [5, 42, 4, 7]));
  Writeln(Format('no args', []));
  Writeln(Format('%s%s%s', ['a', 'b', 'c']));
  i := 255;
  d := 0.000015;
  Writeln(Format('%d %x %.8f', [i, i, d]));
  try
    s := Format('%d', ['text']);
    Writeln(s);
  except
    on E: EConvertError do Writeln('bad format argument');
  end;
  try
    s := Format('%d %d', [1]);
    Writeln(s);
  except
    on E: Exception do Writeln('missing argument: ' + E.ClassName);
  end;
end.
